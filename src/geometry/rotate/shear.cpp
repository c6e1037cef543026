// TVX_Shear: shifts the rows (or columns) of one page or every page by an
// amount that grows linearly across the page.
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rounded_trig.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Shear(ImageHandle handle, std::int32_t pageIndex, std::int32_t angle, std::int32_t direction,
                               TableColour colour, std::int32_t mode) {
    // Checked before the sync call: the limit holds for the integer
    // argument, whatever its product with 0.001 rounds to.
    if (angle < -45000 || angle > 45000 || (mode != kWholePixels && mode != kSmooth)) return InvalidArgument;
    const double factor = RoundedTan(DegreesToRadians(angle * 0.001));
    const ShearKernelTable& table = direction == 0 ? VerticalShearKernels : HorizontalShearKernels;
    PageWalk walk;
    walk.allSkipped = kOk;
    ScratchPage scratch;
    return RunPageOperation(
        *this, PageCall{handle, pageIndex}, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode sheared =
                table[ShearIndex(page.format, mode)](page, *scratch, {factor, colour}, visit.progress, visit.context);
            if (sheared == kOk) SwapPages(page, *scratch);
            return sheared;
        });
}

}  // namespace tvx
