// Quarter turns of Mono1 pages. The page goes through Palette8 so that it
// shares the 8-bit kernel: to Palette8 (each bit becomes index 0 or 1), the
// 8-bit turn, and back to Mono1 (bit = lowest bit of the index), as three
// equal steps of a nested meter that reports to the caller's progress.
#include "colour/convert/convert_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

ResultCode QuarterTurnMono1(const Page& source, Page& destination, std::int32_t turn, ProgressFunction progress,
                            void* context) {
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
    Page turned;
    result = QuarterTurnKernels[QuarterTurnIndex(kPalette8, turn)](destination, turned, &StageCallback, &steps);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    if (!steps.Advance(2)) {
        steps.Finish(false);
        return Cancelled;
    }
    result = ConvertPage(turned, destination, kMono1, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace

ResultCode QuarterTurnAnticlockwiseMono1(const Page& source, Page& destination, ProgressFunction progress,
                                         void* context) {
    return QuarterTurnMono1(source, destination, kTurnAnticlockwise, progress, context);
}

ResultCode QuarterTurnClockwiseMono1(const Page& source, Page& destination, ProgressFunction progress,
                                     void* context) {
    return QuarterTurnMono1(source, destination, kTurnClockwise, progress, context);
}

}  // namespace tvx
