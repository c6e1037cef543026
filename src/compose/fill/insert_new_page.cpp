// TVX_InsertNewPage: a new page of one colour inserted into an image.
#include "compose/fill/fill_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::InsertNewPage(ImageHandle handle, std::int32_t position, std::int32_t bitsPerPixel,
                                       std::int32_t width, std::int32_t height, TableColour colour) {
    Image* image = nullptr;
    ResultCode result = OpenPageCall(*this, handle, position, PageRange::Position, true, image);
    if (result != kOk) return result;

    auto* page = new Page();
    if (!page) return OutOfMemory;
    // Depths between formats round up: 4 gives Palette8 and 16 gives Rgb24, while 0 or less gives
    // Mono1.
    const std::int32_t format = bitsPerPixel <= 1 ? kMono1 : bitsPerPixel <= 8 ? kPalette8 : kRgb24;
    page->SetShape(format, width, height);
    result = AllocatePixels(*page);
    if (result != kOk) {
        delete page;
        return result;
    }
    image->meter.Start(nullptr, 1);
    // The rectangle is the whole page, so the indexed kernels just set entry 0 to the colour and
    // every pixel to 0.
    const FillArguments fill{PageRect{0, 0, width, height}, colour};
    result = FillKernels[FillIndex(format)](*page, fill, &StageCallback, &image->meter);
    if (result == kOk) {
        // A negative position appends: with 3 pages, -1 becomes 3.
        if (position < 0) position = image->PageCount();
        result = image->InsertPage(position, page);
    }
    // The image keeps the page only after a successful insertion; until then it is owned here.
    if (result != kOk) delete page;
    image->meter.Finish(true);
    return result;
}

}  // namespace tvx
