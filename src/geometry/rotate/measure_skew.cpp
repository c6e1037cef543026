// TVX_MeasureSkew: the angle by which the text lines of one page rise, as
// the deskew filter measures it, without changing the page.
#include "geometry/rotate/detect_skew.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::MeasureSkew(ImageHandle handle, std::int32_t pageIndex, double* degrees) {
    PageWalk walk;
    walk.inUse = PageTrouble::Stop;
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One, degrees != nullptr}, walk,
                            [&](Page& page, PageVisit& visit) {
                                double measured = 0.0;
                                const ResultCode result =
                                    MeasurePageSkew(page, visit.progress, visit.context, measured);
                                if (result == kOk) *degrees = measured;
                                return result;
                            });
}

}  // namespace tvx
