// TVX_FreeRotate: rotates one page or every page by any angle, the page
// growing to the rotated picture's bounding box.
#include "geometry/rotate/rotate_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::FreeRotate(ImageHandle handle, std::int32_t pageIndex, std::int32_t angle, TableColour colour,
                                    std::int32_t mode) {
    if (mode != kWholePixels && mode != kSmooth) return InvalidArgument;  // before the sync call
    const double degrees = angle * 0.001;
    PageWalk walk;
    walk.allSkipped = kOk;
    ScratchPage scratch;
    return RunPageOperation(
        *this, PageCall{handle, pageIndex}, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode rotated = RotateKernels[RotateIndex(page.format, mode)](page, *scratch, {degrees, colour},
                                                                                     visit.progress, visit.context);
            if (rotated == kOk) SwapPages(page, *scratch);
            return rotated;
        });
}

}  // namespace tvx
