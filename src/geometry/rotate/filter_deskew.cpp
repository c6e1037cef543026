// TVX_Filter_Deskew: measures the slant of the text lines of one page or
// every page and rotates each page smoothly by its negative. Two progress
// stages per page: the measurement and the rotation.
#include "geometry/rotate/detect_skew.h"
#include "geometry/rotate/rotate_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Deskew(ImageHandle handle, std::int32_t pageIndex, TableColour colour) {
    PageWalk walk;
    walk.stagesPerPage = 2;
    walk.allSkipped = kOk;
    ScratchPage scratch;
    return RunPageOperation(
        *this, PageCall{handle, pageIndex}, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            double degrees = 0.0;
            ResultCode result = MeasurePageSkew(page, visit.progress, visit.context, degrees);
            // A level page is left as it is (a rotation by 0 would copy it).
            if (result != kOk || degrees == 0.0) return result;
            result = RotateKernels[RotateIndex(page.format, kSmooth)](page, *scratch, {-degrees, colour},
                                                                      visit.progress, visit.context);
            if (result == kOk) SwapPages(page, *scratch);
            return result;
        });
}

}  // namespace tvx
