// TVX_SetPixel: one pixel set to a colour, promoting the page's format when
// it cannot show the colour.
#include "colour/edit/set_pixel_kernels.h"
#include "frame/image_library.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::SetPixel(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y,
                                  TableColour colour) {
    PageWalk walk;
    walk.progress = false;
    walk.inUse = PageTrouble::Stop;
    // Coordinates outside the page are told apart from a page without pixels.
    walk.noPixels = PageTrouble::Pass;
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, walk,
                            [x, y, colour](Page& page, PageVisit&) {
                                if (x < 0 || x >= page.Width() || y < 0 || y >= page.Height()) return InvalidArgument;
                                if (!HoldsPixels(page)) return Failed;
                                return SetPixelKernels[SetPixelIndex(page.format)](page, x, y, colour);
                            });
}

}  // namespace tvx
