// Nearest-pixel scaling of Mono1 pages. The page goes through Palette8 so
// that it shares the 8-bit kernel: to Palette8 (each bit becomes index 0 or
// 1), the 8-bit kernel, and back to Mono1 (bit = lowest bit of the index),
// as three equal steps of a nested meter that reports to the caller's
// progress. The colour table stays the source's.
#include "colour/convert/convert_page.h"
#include "geometry/scale/scale_kernels.h"

namespace tvx {

ResultCode ScaleNearestMono1(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             ProgressFunction progress, void* context) {
    if (width < 1 || height < 1) {
        ClearPage(destination);
        return InvalidArgument;
    }
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 3)) {
        steps.Finish(false);
        return Cancelled;
    }
    ResultCode result = ConvertPage(source, destination, kPalette8, &StageCallback, &steps);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    Page scaled;
    result = ScaleNearest8(destination, scaled, width, height, &StageCallback, &steps);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    if (!steps.Advance(2)) {
        steps.Finish(false);
        return Cancelled;
    }
    result = ConvertPage(scaled, destination, kMono1, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
