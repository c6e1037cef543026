// TVX_Rotate: quarter and half turns of one page or every page.
#include "geometry/geometry_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Rotate(ImageHandle handle, std::int32_t pageIndex, std::int32_t turn) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, turn >= kTurnAnticlockwise && turn <= kTurnClockwise};
    if (turn == kTurnHalf) {
        return RunPageOperation(*this, call, PageWalk{}, [](Page& page, PageVisit& visit) {
            return HalfTurnKernels[HalfTurnIndex(page.format)](page, visit.progress, visit.context);
        });
    }
    // One scratch page for the whole call: at most one extra copy of a
    // page's pixels exists at a time.
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, PageWalk{}, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode turned =
                QuarterTurnKernels[QuarterTurnIndex(page.format, turn)](page, *scratch, visit.progress, visit.context);
            if (turned == kOk) SwapPages(page, *scratch);
            return turned;
        });
}

}  // namespace tvx
