// A new page of one colour inserted into an image.
#include "compose/fill_kernels.h"
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

// Allocates and fills the page in full before inserting it, so a failed allocation or fill leaves
// the image's page list as it was.
ResultCode ImageLibrary::InsertNewPage(ImageHandle handle, std::int32_t position, std::int32_t bitsPerPixel,
                                       std::int32_t width, std::int32_t height, std::uint32_t colour) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    if (position > image->PageCount()) return InvalidArgument;
    sync.Leave();

    auto* page = new Page();
    if (!page) return OutOfMemory;
    // Depths between formats take the next larger one: 4 gives kPalette8, 16 gives kRgb24. Zero
    // and negative depths give kMono1, those above 24 kRgb24.
    const std::int32_t format = bitsPerPixel <= 1 ? kMono1 : bitsPerPixel <= 8 ? kPalette8 : kRgb24;
    page->SetShape(format, width, height);
    ResultCode result = AllocatePixels(*page);
    if (result != kOk) {
        delete page;
        return result;
    }
    image->meter.Start(nullptr, 1);
    result = FillKernels[static_cast<std::size_t>(format)](*page, 0, 0, width, height, colour, &StageCallback,
                                                           &image->meter);
    if (result == kOk) {
        // A negative position appends: with 3 pages, -1 becomes 3.
        if (position < 0) position = image->PageCount();
        result = image->InsertPage(position, page);
    }
    // Until InsertPage succeeds the page belongs to this call, so a failed fill or insertion frees
    // it here.
    if (result != kOk) delete page;
    image->meter.Finish(true);
    return result;
}

}  // namespace tvx
