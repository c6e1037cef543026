/*
 * Readies a kernel's output page: the source's attributes, then the new size, then the pixels.
 */
#include "geometry/destination_page.h"

namespace tvx {

ResultCode PrepareDestination(const Page& source, Page& destination, std::int32_t width, std::int32_t height) {
    ResultCode result = CopyPageAttributes(destination, source);
    if (result == kOk) {
        // AllocatePixels receives only the page, so the size must be in its header first.
        destination.header.width = width;
        destination.header.height = height;
        result = AllocatePixels(destination);
    }
    if (result != kOk) ClearPage(destination);
    return result;
}

void TouchPixelPages(Page& destination) {
    volatile std::uint8_t* const bits = destination.bits;
    const std::size_t size = static_cast<std::size_t>(destination.imageSize);
    // Overwrites bytes with 0, so it must run before pixels are stored; volatile keeps the writes.
    for (std::size_t i = 0; i < size; i += 4096) bits[i] = 0;
}

}  // namespace tvx
