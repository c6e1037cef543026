// TVX_InsertPageFromMemory: a new page decoded from raw pixel data in the
// host's memory, inserted into an image.
#include "model/page_operation.h"
#include "model/raw/dib_pixels.h"

namespace tvx {

ResultCode ImageLibrary::InsertPageFromMemory(ImageHandle handle, std::int32_t position, std::int32_t width,
                                              std::int32_t height, std::uint32_t dataFormat, std::uint32_t colourCount,
                                              const void* colourTable, const void* bits, std::int32_t stride) {
    // The host states no size, so available stays kUnknownExtent and decoding goes through
    // BMPDecode; bottomUpStream stays false, so run-length rows are not reversed.
    DibPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.dataFormat = dataFormat;
    pixels.colourCount = colourCount;
    pixels.colourTable = colourTable;
    pixels.bits = static_cast<const std::uint8_t*>(bits);
    pixels.stride = stride;
    Image* image = nullptr;
    // The check has to come before DecodeDibPixels, which uses the layout of dataFormat without
    // testing it for null.
    ResultCode result =
        OpenPageCall(*this, handle, position, PageRange::Position, CheckDibPixels(pixels) == kOk, image);
    if (result != kOk) return result;

    Page* page = nullptr;
    result = DecodeDibPixels(pixels, page);
    if (result != kOk) return result;
    // A negative position appends: with 3 pages the new one goes in at 3.
    if (position < 0) position = image->PageCount();
    result = image->InsertPage(position, page);
    // The new page still belongs to this call when the insertion fails, so it is freed here.
    if (result != kOk) delete page;
    return result;
}

}  // namespace tvx
