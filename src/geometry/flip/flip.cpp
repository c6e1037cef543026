// TVX_Flip: mirror or upside down, in place, of one page or every page.
#include "geometry/geometry_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Flip(ImageHandle handle, std::int32_t pageIndex, std::int32_t kind) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, kind == kFlipMirror || kind == kFlipUpsideDown};
    return RunPageOperation(*this, call, PageWalk{}, [kind](Page& page, PageVisit& visit) {
        return FlipKernels[FlipIndex(page.format, kind)](page, visit.progress, visit.context);
    });
}

}  // namespace tvx
