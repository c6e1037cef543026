/*
 * Turns a packed DIB into a page, taking the extent of the memory from the header alone. The
 * header fields are checked first, then the total size is computed from them, and only then are
 * the pixels described, checked and decoded. The resolution is added last, and the caller receives
 * the page once every step has succeeded.
 */
#include "scan/scanned_picture.h"

#include <cstdint>
#include <cstring>

#include "bmp_decode.h"
#include "model/raw/dib_pixels.h"
#include "model/raw/raw_data_format.h"
#include "model/text_field_list.h"

namespace tvx {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMasksSize = 12;

// Dots per inch from pixels per metre, rounded: 0.0254 m to the inch.
std::uint32_t DotsPerInch(std::int32_t perMetre) {
    // Adding half the divisor rounds to nearest: 11811 per metre gives 3004994 / 10000 = 300. The
    // product is formed in 64 bits because it can exceed 32.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(perMetre) * 254 + 5000) / 10000);
}

// The bytes the header says the picture takes: header, masks, colour table
// and rows (for run-length data, the stream size of the header).
std::uint64_t PictureSize(const DibHeader& header) {
    std::uint64_t size = header.size;
    // Only a 40-byte header has its masks behind it and needs the extra 12 bytes.
    if (header.compression == codecs::kDibBitFields && header.size == kInfoHeaderSize) size += kMasksSize;
    std::uint64_t entries = header.clrUsed;
    // With 4 bits and no count given, 16 entries of 4 bytes add 64 bytes.
    if (entries == 0 && header.bitCount <= 8) entries = std::uint64_t{1} << header.bitCount;
    size += entries * 4;
    if (header.compression == codecs::kDibRle4 || header.compression == codecs::kDibRle8)
        return size + header.sizeImage;
    const std::uint64_t rows = header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height;
    return size + codecs::DibRowSize(header.bitCount, static_cast<std::uint32_t>(header.width)) * rows;
}

}  // namespace

ResultCode DecodeScannedPicture(const void* packedBitmap, Page*& page) {
    page = nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(packedBitmap);
    std::uint32_t headerSize;
    // Only the size field is read at first; the full header is copied once it claims at least 40
    // bytes.
    std::memcpy(&headerSize, bytes, sizeof headerSize);
    if (headerSize < kInfoHeaderSize) return InvalidArgument;
    DibHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.width <= 0 || header.height == INT32_MIN || header.clrUsed > 256) return InvalidArgument;
    if (RawDataFormatOfDib(header.bitCount, header.compression) == 0) return OutOfMemory;
    const bool runLength = header.compression == codecs::kDibRle4 || header.compression == codecs::kDibRle8;
    // A stream of unknown length could be read past its end.
    if (runLength && header.sizeImage == 0) return InvalidArgument;

    const std::uint64_t size = PictureSize(header);
    const std::uint64_t room = UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(bytes);
    // The last byte lies at offset size - 1, which must not wrap the address space. The size is at
    // least 40 here, so the subtraction cannot underflow.
    if (size > UINT32_MAX || size - 1 > room) return InvalidArgument;
    DibPixels pixels;
    ResultCode result = DescribePackedDib(bytes, static_cast<std::size_t>(size), pixels);
    if (result == kOk) result = CheckDibPixels(pixels);
    if (result != kOk) return result;
    Page* made = nullptr;
    result = DecodeDibPixels(pixels, made);
    if (result != kOk) return result;

    if (header.xPelsPerMeter > 0 && header.yPelsPerMeter > 0) {
        result = made->fields.SetInteger(kTagDpiX, DotsPerInch(header.xPelsPerMeter));
        if (result == kOk) result = made->fields.SetInteger(kTagDpiY, DotsPerInch(header.yPelsPerMeter));
        if (result != kOk) {
            delete made;
            return result;
        }
    }
    // Set last, so every failure leaves the caller's page null.
    page = made;
    return kOk;
}

}  // namespace tvx
