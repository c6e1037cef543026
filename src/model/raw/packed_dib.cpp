// DescribePackedDib: the rows of a DIB held in one block, as the clipboard
// and Windows bitmaps hand them over.
#include <cstring>

#include "bmp_decode.h"
#include "model/raw/dib_pixels.h"
#include "model/raw/raw_data_format.h"

namespace tvx {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMasksSize = 12;

std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

ResultCode DescribePackedDib(const void* block, std::size_t size, DibPixels& pixels) {
    pixels = DibPixels{};
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    if (!bytes || size < kInfoHeaderSize) return InvalidArgument;
    const std::uint32_t headerSize = U32(bytes);
    const auto height = static_cast<std::int32_t>(U32(bytes + 8));
    const std::uint32_t bitCount = bytes[14] | (bytes[15] << 8);
    const std::uint32_t compression = U32(bytes + 16);
    const std::uint32_t coloursUsed = U32(bytes + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size || height == INT32_MIN) return InvalidArgument;
    pixels.dataFormat = RawDataFormatOfDib(bitCount, compression);
    if (pixels.dataFormat == 0) return InvalidArgument;
    pixels.width = static_cast<std::int32_t>(U32(bytes + 4));
    pixels.height = height < 0 ? -height : height;
    if (pixels.width < 0) return InvalidArgument;

    // Masks follow a 40-byte header and sit inside the longer versions; the
    // decoder reads them as 32-bit words in place.
    std::uint64_t tableOffset = headerSize;
    if (compression == codecs::kDibBitFields) {
        if (headerSize == kInfoHeaderSize)
            tableOffset += kMasksSize;
        else if (headerSize < kInfoHeaderSize + kMasksSize)
            return InvalidArgument;
        if (tableOffset > size) return InvalidArgument;
        if (reinterpret_cast<std::uintptr_t>(bytes + kInfoHeaderSize) % alignof(std::uint32_t) != 0)
            return InvalidArgument;
        pixels.colourTable = bytes + kInfoHeaderSize;
        pixels.colourCount = 3;
    }
    // Indexed depths carry their table; deeper ones may carry one that no
    // pixel uses, which is skipped.
    std::uint64_t entries = coloursUsed;
    if (bitCount <= 8) {
        if (entries == 0) entries = std::uint64_t{1} << bitCount;
        if (entries > 256) return InvalidArgument;
        pixels.colourCount = static_cast<std::uint32_t>(entries);
        pixels.colourTable = bytes + tableOffset;
    }
    const std::uint64_t rowsOffset = tableOffset + entries * 4;
    if (rowsOffset > size) return InvalidArgument;
    const std::uint8_t* rows = bytes + rowsOffset;
    pixels.available = size - static_cast<std::size_t>(rowsOffset);

    if (compression == codecs::kDibRle4 || compression == codecs::kDibRle8) {
        pixels.bits = rows;
        pixels.bottomUpStream = height > 0;
        return kOk;
    }
    const std::uint64_t rowSize = codecs::DibRowSize(bitCount, static_cast<std::uint32_t>(pixels.width));
    if (rowSize > INT32_MAX) return InvalidArgument;
    if (height < 0) {
        pixels.bits = rows;
        pixels.stride = static_cast<std::int32_t>(rowSize);
    } else {
        // The last stored row is the picture's top row. Rows the block does
        // not hold are never read, so the address is only computed.
        const std::uint64_t last = pixels.height > 0 ? (static_cast<std::uint64_t>(pixels.height) - 1) * rowSize : 0;
        pixels.bits = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(rows) +
                                                           static_cast<std::uintptr_t>(last));
        pixels.stride = -static_cast<std::int32_t>(rowSize);
    }
    return kOk;
}

}  // namespace tvx
