// TVX_Rotate: quarter and half turns of one page or every page.
#include "frame/image_library.h"
#include "geometry/geometry_kernels.h"
#include "geometry/page_walk.h"

namespace tvx {

ResultCode ImageLibrary::Rotate(ImageHandle handle, std::int32_t pageIndex, std::int32_t turn) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    const std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    if (turn < kTurnAnticlockwise || turn > kTurnClockwise) return InvalidArgument;
    if (pageIndex >= image->PageCount()) return InvalidArgument;
    sync.Leave();

    ProgressMeter& meter = image->meter;
    if (turn == kTurnHalf) {
        return WalkPages(*image, pageIndex, WalkOrder::FirstToLast, [&meter](Page& page) {
            return HalfTurnKernels[static_cast<std::size_t>(page.format)](page, &StageCallback, &meter);
        });
    }
    // One scratch page for the whole call: at most one extra copy of a
    // page's pixels exists at a time.
    auto* scratch = new Page();
    if (!scratch) return OutOfMemory;
    const ResultCode result = WalkPages(*image, pageIndex, WalkOrder::FirstToLast, [&](Page& page) {
        const ResultCode turned = QuarterTurnKernels[static_cast<std::size_t>(page.format * 3 + turn)](
            page, *scratch, &StageCallback, &meter);
        if (turned == kOk) SwapPages(page, *scratch);
        return turned;
    });
    delete scratch;
    return result;
}

}  // namespace tvx
