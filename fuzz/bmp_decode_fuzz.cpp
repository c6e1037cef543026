// The DIB pixel decoder on arbitrary data. The input is read as a BMP file
// (so that real files make good seeds): depth, compression, size and masks
// from the usual header places, pixel data from the data offset. The decoder
// must stay inside the data it is given, write only the pixel bytes of the
// page's rows, and the codec entry point must agree with the bounded decoder.
//
// fuzz-runs: 30000
// fuzz-replay: bmp-plugin read
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_decode.h"

using namespace tvx::codecs;

namespace {

constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::uint32_t kLargestSide = 2048;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t Side(std::uint32_t value) { return value >= 1 && value <= kLargestSide ? value : 1 + value % kLargestSide; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* file, std::size_t size) {
    if (size < 66) return 0;
    const std::uint32_t bitCount = file[28] | (file[29] << 8);
    const std::uint32_t compression = U32(file + 30);
    const std::uint32_t width = Side(U32(file + 18));
    const std::int32_t signedHeight = static_cast<std::int32_t>(U32(file + 22));
    const std::uint32_t height = Side(signedHeight < 0 ? 0u - static_cast<std::uint32_t>(signedHeight)
                                                       : static_cast<std::uint32_t>(signedHeight));
    const std::uint32_t masks[3] = {U32(file + 54), U32(file + 58), U32(file + 62)};
    std::size_t offset = U32(file + 10);
    if (offset > size) offset = 54;
    // The data in a block of its own, so that any read beyond it is caught.
    const std::vector<std::uint8_t> data(file + offset, file + size);

    const bool decodable = CanDecodeDib(bitCount, compression);
    const std::size_t pageStride = decodable ? static_cast<std::size_t>(DecodedRowSize(bitCount, width)) : 4;
    if (static_cast<std::uint64_t>(pageStride) * height > (16u << 20)) return 0;
    std::vector<std::uint8_t> page(pageStride * height + 4, kUntouched);
    const std::int32_t rowSize = decodable ? static_cast<std::int32_t>(DibRowSize(bitCount, width)) : 4;
    const std::int32_t stride = signedHeight < 0 ? rowSize : -rowSize;
    const std::int32_t result =
        DecodeDib(bitCount, width, height, DibData{data.data(), data.size(), stride}, page.data(), compression, masks);
    if (!decodable) {
        Check(result == kDecodeUnsupported);
        return 0;
    }
    Check(result == kDecodeOk);

    // Nothing lands in the row padding or the slack after the last row.
    const std::size_t pixelBytes = bitCount == 1 ? (width + 7) / 8 : bitCount <= 8 ? width : 3u * width;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::size_t i = pixelBytes; i < pageStride; ++i) Check(page[y * pageStride + i] == kUntouched);
    for (std::size_t i = pageStride * height; i < page.size(); ++i) Check(page[i] == kUntouched);

    if (compression == kDibRle8 || compression == kDibRle4) return 0;
    // The codec entry point, given every row (missing bytes as zeros) and the
    // first row to decode, gives the same pixels.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowSize) * height, 0);
    if (!data.empty()) std::memcpy(rows.data(), data.data(), data.size() < rows.size() ? data.size() : rows.size());
    std::vector<std::uint8_t> again(page.size(), kUntouched);
    const std::uint8_t* first = stride < 0 ? rows.data() + static_cast<std::size_t>(rowSize) * (height - 1) : rows.data();
    Check(BMPDecode(bitCount, width, height, first, stride, again.data(), compression, masks) == kDecodeOk);
    for (std::uint32_t y = 0; y < height; ++y)
        Check(std::memcmp(&page[y * pageStride], &again[y * pageStride], pixelBytes) == 0);
    return 0;
}
