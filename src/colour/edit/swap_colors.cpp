// TVX_SwapColors: the blue, green and red bytes of every Rgb24 pixel, or of
// every colour-table entry of Mono1 and Palette8 pages, permuted by a code
// of 1 to 5 (other codes change nothing). A page that cannot be decoded
// fails the call, but the walk goes on with the pages after it.
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::SwapColors(ImageHandle handle, std::int32_t pageIndex, std::int32_t code) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    PageWalk walk;
    walk.missing = PageTrouble::Continue;
    walk.noPixels = PageTrouble::Pass;  // nothing to permute; counts as done
    return RunPageOperation(*this, call, walk, [code](Page& page, PageVisit&) {
        if (HoldsPixels(page)) ReorderChannels(page, code);
        return kOk;
    });
}

}  // namespace tvx
