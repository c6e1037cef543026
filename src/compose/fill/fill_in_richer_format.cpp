// A colour the page's format cannot hold: the page is converted to a richer
// format and filled there.
#include "colour/convert/convert_page.h"
#include "compose/fill/fill_kernels.h"

namespace tvx {

ResultCode FillInRicherFormat(Page& page, std::int32_t target, FillKernel kernel, const FillArguments& fill,
                              ProgressFunction progress, void* context) {
    ProgressMeter nested(progress, context);
    nested.Start(nullptr, 2);  // a refusal shows up through the conversion
    Page converted;
    ResultCode result = ConvertPage(page, converted, target, &StageCallback, &nested);
    if (result == kOk && !nested.Advance(1)) result = Cancelled;
    if (result != kOk) {
        nested.Finish(false);
        return result;
    }
    // The page keeps its place in the image, its name and its fields; only
    // its content changes, and the change stays whatever the fill answers.
    SwapPages(page, converted);
    result = kernel(page, fill, &StageCallback, &nested);
    nested.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
