// Linear filtering of Mono1 and Palette8 pages: averaging needs colour
// values, so the page's colours are converted to Rgb24 first and the 24-bit
// kernel filters them. Two equal steps of a nested meter that reports to the
// caller's progress; the result is an Rgb24 page.
#include "colour/convert/convert_page.h"
#include "geometry/scale/scale_kernels.h"

namespace tvx {

ResultCode ScaleLinearThroughRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                                   ProgressFunction progress, void* context) {
    if (width < 1 || height < 1) {
        ClearPage(destination);
        return InvalidArgument;
    }
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        return Cancelled;
    }
    Page colours;
    ResultCode result = ConvertPage(source, colours, kRgb24, &StageCallback, &steps);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    result = ScaleLinearRgb24(colours, destination, width, height, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
