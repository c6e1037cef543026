// Half turns: pixel (x, y) moves to (W - 1 - x, H - 1 - y). In place it is
// the format's mirror followed by the upside-down flip, two steps of a
// nested meter; the copying form first copies the page.
#include "colour/convert/convert_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

ResultCode HalfTurnInPlace(Page& page, ProgressFunction progress, void* context) {
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        return Cancelled;
    }
    const std::size_t format = static_cast<std::size_t>(page.format);
    ResultCode result = FlipKernels[format * 2 + kFlipMirror](page, &StageCallback, &steps);
    // Cancelled between the steps, the page stays mirrored only.
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    if (result == kOk) result = FlipKernels[format * 2 + kFlipUpsideDown](page, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

ResultCode HalfTurnCopy(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        return Cancelled;
    }
    ResultCode result = ConvertPage(source, destination, source.format, &StageCallback, &steps);
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    if (result == kOk) result = HalfTurnKernels[static_cast<std::size_t>(destination.format)](destination,
                                                                                             &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
