// TVX_Flip: mirror or upside down, in place, of one page or every page.
#include "frame/image_library.h"
#include "geometry/geometry_kernels.h"
#include "geometry/page_walk.h"

namespace tvx {

// Every check that reads the library or the image runs before sync.Leave(), so a refused call
// changes no page. A negative pageIndex passes the range check and selects every page.
ResultCode ImageLibrary::Flip(ImageHandle handle, std::int32_t pageIndex, std::int32_t kind) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    const std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    if (kind != kFlipMirror && kind != kFlipUpsideDown) return InvalidArgument;
    if (pageIndex >= image->PageCount()) return InvalidArgument;
    sync.Leave();

    ProgressMeter& meter = image->meter;
    return WalkPages(*image, pageIndex, WalkOrder::FirstToLast, [&](Page& page) {
        // The kind check above keeps this index inside the format's own pair: kind 2 would give
        // format * 2 + 2, the mirror of the next format.
        return FlipKernels[static_cast<std::size_t>(page.format * 2 + kind)](page, &StageCallback, &meter);
    });
}

}  // namespace tvx
