// TVX_Invert: the negative of each selected page. Mono1 and Palette8 pages
// invert the colour-table entries in use (the pixels keep their indices);
// Gray8 and Rgb24 pages invert every byte of their pixel storage. A page
// that cannot be decoded fails the call, but the walk goes on.
#include "colour/edit/colour_edit_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Invert(ImageHandle handle, std::int32_t pageIndex) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    PageWalk walk;
    walk.missing = PageTrouble::Continue;
    walk.noPixels = PageTrouble::Pass;  // nothing to invert; counts as done
    return RunPageOperation(*this, call, walk, [](Page& page, PageVisit& visit) {
        if (!HoldsPixels(page)) return kOk;
        if (page.format == kMono1 || page.format == kPalette8)
            InvertColourTable(page);
        else
            InvertPixelBytes(page, visit.progress, visit.context);
        return kOk;
    });
}

}  // namespace tvx
