#ifdef _WIN32
// TVX_InsertPageFromHBITMAP: a copy of a host's bitmap inserted as a new page.
#include "model/page_operation.h"
#include "model/raw/dib_pixels.h"
#include "model/raw/raw_data_format.h"
#include "platform/platform.h"
#include "windows/device_bitmap.h"

namespace tvx {

namespace {

// A BITMAPINFO outside a page, with room for any colour table.
struct BitmapInfo {
    DibHeader header;
    ColourEntry colours[256];
};

// The header Windows is asked to fill: the size, a depth, no compression,
// everything else 0.
DibHeader HeaderFor(std::int32_t width, std::int32_t height, std::uint16_t bitCount) {
    DibHeader header{};
    header.size = sizeof(DibHeader);
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = bitCount;
    return header;
}

// GetDIBits twice into `info` and `bits`, on a screen device context with the
// palette realised: the colour table and header first, then the rows,
// top-down. Windows fills in the header's other fields; the shape the rows
// are read by is put back before they are. `allocate` () gives the buffer
// for the rows once the table is known.
template <typename Allocate>
ResultCode ReadBitmap(void* bitmap, void* palette, DibHeader& header, Allocate&& allocate) {
    void* screen = platform::ScreenDeviceContext();
    if (!screen) return Failed;
    void* previous = platform::SelectAndRealizePalette(screen, palette ? palette : platform::DefaultPalette());
    const DibHeader asked = header;
    const auto rows = static_cast<std::uint32_t>(asked.height);
    ResultCode result = InvalidArgument;
    if (platform::GetBitmapRows(screen, bitmap, 0, rows, nullptr, &header)) {
        const std::uint32_t used = header.clrUsed;
        header = asked;
        header.clrUsed = used;
        std::uint8_t* bits = nullptr;
        result = allocate(bits);
        if (result == kOk) {
            header.height = -asked.height;
            if (platform::GetBitmapRows(screen, bitmap, 0, rows, bits, &header) == 0) result = InvalidArgument;
        }
    }
    platform::RestorePalette(screen, previous);
    platform::ReleaseScreenDeviceContext(screen);
    const std::uint32_t used = header.clrUsed;
    header = asked;
    header.clrUsed = used;
    return result;
}

// The colours in use of an indexed table of `entries` that Windows filled: the
// count it gave, or the whole table when it gave none (or too many).
std::uint32_t ColoursInUse(std::uint32_t reported, std::uint32_t entries) {
    return reported == 0 || reported > entries ? entries : reported;
}

// 1, 8 and 24 bits: straight into the page's own buffer.
ResultCode ReadIntoPage(void* bitmap, void* palette, std::int32_t format, const platform::BitmapShape& shape,
                        Page*& page) {
    auto* made = new Page();
    if (!made) return OutOfMemory;
    made->header = HeaderFor(shape.width, shape.height, BitCountOf(format));
    made->format = format;
    ResultCode result = ReadBitmap(bitmap, palette, made->header, [made](std::uint8_t*& bits) {
        const ResultCode allocated = AllocatePixels(*made);
        bits = made->bits;
        return allocated;
    });
    if (result != kOk) {
        delete made;
        return result;
    }
    made->header.clrUsed = ColoursInUse(made->header.clrUsed, format == kMono1 ? 2 : format == kPalette8 ? 256 : 0);
    page = made;
    return kOk;
}

// 2 to 4 bits: asked for at 4 bits, so that Windows keeps the bitmap's own
// colours (at 8 bits it would map them onto a table of its own), and decoded
// into a Palette8 page.
ResultCode ReadFourBits(void* bitmap, void* palette, const platform::BitmapShape& shape, Page*& page) {
    BitmapInfo info{};
    info.header = HeaderFor(shape.width, shape.height, 4);
    const std::uint64_t stride = ((static_cast<std::uint64_t>(shape.width) * 4 + 31) / 32) * 4;
    const std::uint64_t size = stride * static_cast<std::uint64_t>(shape.height);
    if (stride > INT32_MAX || size > INT32_MAX) return OutOfMemory;
    std::uint8_t* rows = nullptr;
    ResultCode result = ReadBitmap(bitmap, palette, info.header, [&rows, size](std::uint8_t*& bits) {
        bits = rows = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(size)));
        return rows ? kOk : OutOfMemory;
    });
    if (result == kOk) {
        DibPixels pixels;
        pixels.width = shape.width;
        pixels.height = shape.height;
        pixels.dataFormat = kRawIndexed4;
        pixels.colourCount = ColoursInUse(info.header.clrUsed, 16);
        pixels.colourTable = info.colours;
        pixels.bits = rows;
        pixels.stride = static_cast<std::int32_t>(stride);
        pixels.available = static_cast<std::size_t>(size);
        result = DecodeDibPixels(pixels, page);
    }
    MemFree(rows);
    if (result == kOk) {
        const std::uint32_t used = page->header.clrUsed;
        page->header = HeaderFor(shape.width, shape.height, 8);
        page->header.clrUsed = used;
    }
    return result;
}

}  // namespace

ResultCode PageOfDeviceBitmap(void* bitmap, void* palette, Page*& page) {
    page = nullptr;
    platform::BitmapShape shape{};
    if (!platform::DescribeBitmap(bitmap, shape) || shape.width <= 0 || shape.height <= 0) return InvalidArgument;
    if (shape.bitCount > 1 && shape.bitCount <= 4) return ReadFourBits(bitmap, palette, shape, page);
    const std::int32_t format = shape.bitCount <= 1 ? kMono1 : shape.bitCount <= 8 ? kPalette8 : kRgb24;
    return ReadIntoPage(bitmap, palette, format, shape, page);
}

ResultCode ImageLibrary::InsertPageFromHBITMAP(ImageHandle handle, std::int32_t position, void* bitmap,
                                               void* palette) {
    Image* image = nullptr;
    ResultCode result = OpenPageCall(*this, handle, position, PageRange::Position, true, image);
    if (result != kOk) return result;
    Page* page = nullptr;
    result = PageOfDeviceBitmap(bitmap, palette, page);
    if (result != kOk) return result;
    if (position < 0) position = image->PageCount();
    result = image->InsertPage(position, page);
    if (result != kOk) delete page;
    return result;
}

}  // namespace tvx
#endif
