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
    ResultCode result = FlipKernels[FlipIndex(page.format, kFlipMirror)](page, &StageCallback, &steps);
    // Cancelled between the steps, the page stays mirrored only.
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    if (result == kOk) result = FlipKernels[FlipIndex(page.format, kFlipUpsideDown)](page, &StageCallback, &steps);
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
    if (result == kOk) result = HalfTurnKernels[HalfTurnIndex(destination.format)](destination, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
