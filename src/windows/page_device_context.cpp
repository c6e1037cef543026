/*
 * Lends a page's pixels to GDI through a DIB section and takes them back. Opening keeps the device
 * context, the section and the bitmap it displaced in the page. The copy back reads the section,
 * so it has to run before the close, which deletes the section and clears those fields.
 */
#ifdef _WIN32
#include "windows/page_device_context.h"

#include <cstring>

#include "platform/platform.h"
#include "windows/bitmap_info.h"

namespace tvx {

bool OpenPageDeviceContext(Page& page, void* dc) {
    void* memoryDc = platform::CreateMemoryDeviceContext(dc);
    if (!memoryDc) return false;
    void* sectionBits = nullptr;
    void* section = nullptr;
    {
        // The height is negative only while the section is made, which gives it rows in the page's
        // own top-down order.
        TopDownBitmapInfo info(page);
        section = platform::CreateDibSection(memoryDc, info.Info(), &sectionBits);
    }
    std::size_t sectionSize = 0;
    // A section smaller than the page's pixels is refused, as the copy below would run past its
    // end.
    if (!section || !sectionBits || !platform::DibSectionPixels(section, &sectionBits, &sectionSize) ||
        sectionSize < static_cast<std::size_t>(page.imageSize)) {
        platform::DeleteGraphicsObject(section);
        platform::DeleteMemoryDeviceContext(memoryDc);
        return false;
    }
    std::memcpy(sectionBits, page.bits, static_cast<std::size_t>(page.imageSize));
    void* previous = platform::SelectIntoDeviceContext(memoryDc, section);
    if (!previous) {
        platform::DeleteGraphicsObject(section);
        platform::DeleteMemoryDeviceContext(memoryDc);
        return false;
    }
    platform::FlushGraphics();
    // Set only after the last step that can fail.
    page.dc = memoryDc;
    page.previousBitmap = previous;
    page.dibSection = section;
    return true;
}

void CopySectionIntoPage(Page& page) {
    // Drawing calls may still be queued: they finish before the pixels are read.
    platform::FlushGraphics();
    void* sectionBits = nullptr;
    std::size_t sectionSize = 0;
    if (!page.bits || page.imageSize <= 0 || !platform::DibSectionPixels(page.dibSection, &sectionBits, &sectionSize))
        return;
    const std::size_t size = static_cast<std::size_t>(page.imageSize);
    std::memcpy(page.bits, sectionBits, sectionSize < size ? sectionSize : size);
}

void ClosePageDeviceContext(Page& page) {
    if (!page.dc) return;
    platform::FlushGraphics();
    // GDI does not delete a bitmap that is still selected, so the section is swapped out first.
    if (page.previousBitmap) platform::SelectIntoDeviceContext(page.dc, page.previousBitmap);
    platform::DeleteGraphicsObject(page.dibSection);
    platform::DeleteMemoryDeviceContext(page.dc);
    page.dc = nullptr;
    page.previousBitmap = nullptr;
    page.dibSection = nullptr;
}

}  // namespace tvx
#endif
