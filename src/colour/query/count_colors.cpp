// TVX_CountColors: the number of distinct pixel values of one page.
#include "colour/query/colour_count_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::CountColors(ImageHandle handle, std::int32_t pageIndex) {
    const PageCall call{handle, pageIndex, PageRange::One};
    PageWalk walk;
    walk.inUse = PageTrouble::Stop;      // PageInUse
    walk.noPixels = PageTrouble::Pass;  // no pixels, no colours
    return RunPageOperation(*this, call, walk, [](Page& page, PageVisit& visit) -> ResultCode {
        if (!HoldsPixels(page)) return 0;
        return ColourCountKernels[ColourCountIndex(page.format)](page, visit.progress, visit.context);
    });
}

}  // namespace tvx
