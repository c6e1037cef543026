// Colour table entries of a page, read and written as Windows colour values.
// Mono1 pages (and pages without pixels) show 2 entries, Gray8 and Palette8
// pages 256, Rgb24 pages none. The count of colours in use never changes
// here, and the reserved byte of an entry is left alone.
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

std::uint32_t PaletteSize(const Page& page) {
    switch (page.format) {
    case kGray8:
    case kPalette8: return 256;
    case kRgb24: return 0;
    default: return 2;
    }
}

}  // namespace

ResultCode ImageLibrary::GetPaletteItem(ImageHandle handle, std::int32_t pageIndex, std::uint32_t index) {
    if (index > 255) return InvalidArgument;  // before the sync callback
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    const Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    if (index >= PaletteSize(*page)) return 0;
    return static_cast<ResultCode>(WindowsColourOf(page->colours[index]));
}

ResultCode ImageLibrary::SetPaletteItem(ImageHandle handle, std::int32_t pageIndex, std::uint32_t index,
                                        std::uint32_t colour) {
    if (index > 255) return InvalidArgument;
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    if (index < PaletteSize(*page)) SetFromWindowsColour(page->colours[index], colour);
    return kOk;
}

ResultCode ImageLibrary::GetPalette(ImageHandle handle, std::int32_t pageIndex, std::uint32_t* colours,
                                    std::int32_t* count) {
    Image* image;
    // The count says how many entries the caller wants: without it nothing
    // can be copied safely.
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, count != nullptr, image);
    if (result != kOk) return result;
    const Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    const std::uint32_t size = PaletteSize(*page);
    if (size == 0) {
        *count = 0;
        return kOk;
    }
    std::uint32_t wanted = static_cast<std::uint32_t>(*count);
    if (wanted > size) wanted = size;
    if (colours)
        for (std::uint32_t i = 0; i < wanted; ++i) colours[i] = WindowsColourOf(page->colours[i]);
    *count = static_cast<std::int32_t>(size);
    return kOk;
}

ResultCode ImageLibrary::SetPalette(ImageHandle handle, std::int32_t pageIndex, const std::uint32_t* colours,
                                    std::int32_t count) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    if (!colours) return kOk;
    const std::uint32_t size = PaletteSize(*page);
    const std::uint32_t given = static_cast<std::uint32_t>(count);
    const std::uint32_t n = given < size ? given : size;
    for (std::uint32_t i = 0; i < n; ++i) SetFromWindowsColour(page->colours[i], colours[i]);
    return kOk;
}

}  // namespace tvx
