#ifdef _WIN32
// TVX_InsertPageFromClipboard: the picture on the clipboard inserted as a new
// page: the packed DIB when there is one (it keeps the depth and the
// colours), else the bitmap with the clipboard's palette.
#include <cstring>

#include "bmp_decode.h"
#include "model/page_operation.h"
#include "model/raw/dib_pixels.h"
#include "platform/platform.h"
#include "windows/device_bitmap.h"

namespace tvx {

namespace {

constexpr std::uint32_t kMostColours = 256;

// A packed DIB that another program put on the clipboard: every byte its
// header, colour table and rows claim must lie in the block.
ResultCode PageOfPackedDib(const void* block, std::size_t size, Page*& page) {
    page = nullptr;
    if (!block || size < sizeof(DibHeader)) return InvalidArgument;
    DibHeader header;
    std::memcpy(&header, block, sizeof header);
    if (header.clrUsed > kMostColours) return InvalidArgument;
    DibPixels pixels;
    const ResultCode described = DescribePackedDib(block, size, pixels);
    if (described != kOk) return described;
    if (header.compression != codecs::kDibRle4 && header.compression != codecs::kDibRle8) {
        const std::uint64_t rowSize = codecs::DibRowSize(header.bitCount, static_cast<std::uint32_t>(pixels.width));
        if (rowSize * static_cast<std::uint64_t>(pixels.height) > pixels.available) return InvalidArgument;
    }
    return DecodeDibPixels(pixels, page);
}

// What the clipboard holds as a new page; Failed when it holds nothing usable.
ResultCode PageOfClipboard(Page*& page) {
    page = nullptr;
    if (platform::ClipboardHolds(platform::kClipboardDib)) {
        void* handle = platform::ClipboardHandle(platform::kClipboardDib);
        const void* block = platform::GlobalBlockLock(handle);
        if (!block) return Failed;
        const ResultCode result = PageOfPackedDib(block, platform::GlobalBlockSize(handle), page);
        platform::GlobalBlockUnlock(handle);
        return result;
    }
    if (platform::ClipboardHolds(platform::kClipboardBitmap)) {
        void* palette = platform::ClipboardHolds(platform::kClipboardPalette)
                            ? platform::ClipboardHandle(platform::kClipboardPalette)
                            : nullptr;
        void* bitmap = platform::ClipboardHandle(platform::kClipboardBitmap);
        return bitmap ? PageOfDeviceBitmap(bitmap, palette, page) : Failed;
    }
    return Failed;
}

}  // namespace

ResultCode ImageLibrary::InsertPageFromClipboard(ImageHandle handle, std::int32_t position) {
    Image* image = nullptr;
    ResultCode result = OpenPageCall(*this, handle, position, PageRange::Position, true, image);
    if (result != kOk) return result;
    if (!platform::OpenClipboardForTask()) return Failed;
    Page* page = nullptr;
    result = PageOfClipboard(page);
    platform::CloseClipboardOfTask();
    if (result != kOk) return result;
    if (position < 0) position = image->PageCount();
    result = image->InsertPage(position, page);
    if (result != kOk) delete page;
    return result;
}

}  // namespace tvx
#endif
