#include <cstring>

#include "colour/convert/convert_page.h"
#include "compose/fill/fill_kernels.h"

namespace tvx {

namespace {

// A colour that is not grey: the page becomes Rgb24 and gets the Rgb24 fill,
// both reported as one stage of the caller through a nested meter of two
// steps. A failed conversion leaves the page Gray8.
ResultCode FillGray8AsRgb24(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    ProgressMeter nested(progress, context);
    nested.Start(nullptr, 2);  // a refusal shows up through the conversion
    Page converted;
    ResultCode result = ConvertPage(page, converted, kRgb24, &StageCallback, &nested);
    if (result == kOk && !nested.Advance(1)) result = Cancelled;
    if (result != kOk) {
        nested.Finish(false);
        return result;
    }
    SwapPages(page, converted);
    result = FillRgb24(page, fill, &StageCallback, &nested);
    nested.Finish(!IsFailure(result));
    return result;
}

}  // namespace

ResultCode FillGray8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const TableColour colour = fill.colour;
    if (colour.Blue() != colour.Green() || colour.Green() != colour.Red())
        return FillGray8AsRgb24(page, fill, progress, context);
    const PageRect& r = fill.area;
    if (!progress(1, static_cast<std::uint32_t>(r.height), context)) return Cancelled;
    for (std::int32_t row = 0; row < r.height; ++row) {
        std::memset(page.Row(r.y + row) + r.x, colour.Blue(), static_cast<std::size_t>(r.width));
        progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    progress(2, static_cast<std::uint32_t>(r.height), context);
    return kOk;
}

}  // namespace tvx
