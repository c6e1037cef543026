// TVX_InsertPageFromMemory on arbitrary data, mostly run-length streams,
// then TVX_GetPageData of the new page at an arbitrary alignment.
//
// Input: byte 0 picks the data format (bit 7 clear: run-length, bit 0 says
// 4 or 8 bits; set: an uncompressed code), bit 6 asks for 256 more colours
// than byte 4 says (refused for indexed codes); bytes 1-2 the width, 3 the
// height, 4 the colour count (codes 4 and 6: masks when odd), 5 the
// alignment of the delivery, 6 the extra bytes of the stride, 7 bit 0 a
// negative stride; bytes 8-19 three masks; then the colour table and the
// pixel data. The interface takes no length for a run-length stream: the
// stream is the rest of the input followed by an end-of-bitmap escape and
// zeros, enough of them that a last command which swallows the escape still
// ends the page through ends of line. Uncompressed rows lie in a block of
// exactly the bytes the stride describes. Every block is its own
// allocation, so a read outside it is caught.
//
// The new page must hold exactly the bounded decoder's pixels; the delivery
// must write nothing past its extent or between its rows, and at alignment
// 4 insert back to the same page.
//
// fuzz-runs: 300000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_decode.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/raw/page_rows_writer.h"
#include "model/raw/raw_data_format.h"

using namespace tvx;

namespace {

struct LibraryScope {
    LibraryScope() { AttachLibrary(nullptr); }
    ~LibraryScope() { DetachLibrary(); }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint8_t kUntouched = 0xEE;

// The delivered pixels of row k with the gap after it checked untouched.
void CheckDelivery(const Page& page, std::uint32_t alignment) {
    const RowLayout layout = DeliveryLayout(page, alignment, RowOrder::TopDown);
    const std::size_t extent = static_cast<std::size_t>(RowsExtent(page, layout));
    std::vector<std::uint8_t> out(extent + 16, kUntouched);
    WritePageRows(page, layout, out.data());
    for (std::size_t i = extent; i < out.size(); ++i) Check(out[i] == kUntouched);
    const std::uint64_t n = WrittenRowBytes(page, layout);
    if (alignment != 0 && !(alignment == 4 && layout.bitCount == page.header.bitCount)) {
        const std::uint64_t pitch = n + (alignment - n % alignment) % alignment;
        for (std::int32_t k = 0; k + 1 < page.Height(); ++k)
            for (std::uint64_t i = n; i < pitch; ++i) Check(out[static_cast<std::size_t>(k * pitch + i)] == kUntouched);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibraryScope scope;
    if (size < 20) return 0;
    ImageLibrary& library = Library();
    static const ImageHandle image = library.CreateEmptyImage();

    const bool runLength = !(data[0] & 0x80);
    const std::uint32_t code = runLength ? (data[0] & 1 ? kRawRle8 : kRawRle4) : 1 + (data[0] >> 1) % 6;
    const RawLayout& layout = *RawLayoutOf(code);
    const std::int32_t width = 1 + (data[1] | (data[2] << 8)) % 400;
    const std::int32_t height = 1 + data[3] % 48;
    std::uint32_t colourCount = data[4] + (data[0] & 0x40 ? 256u : 0u);
    if (layout.masked) colourCount &= 1;
    if (!layout.indexed && !layout.masked) colourCount = 0;
    const std::uint32_t alignment = data[5] % 17;
    const std::uint32_t masks[3] = {U32(data + 8), U32(data + 12), U32(data + 16)};
    std::size_t at = 20;

    // The colour table (missing entries zero), in a block of its own.
    const std::size_t entries = layout.indexed ? colourCount : 0;
    std::vector<std::uint8_t> table(entries * 4, 0);
    const std::size_t tableBytes = size - at < table.size() ? size - at : table.size();
    if (tableBytes) std::memcpy(table.data(), data + at, tableBytes);
    at += tableBytes;
    const void* colours = layout.masked && colourCount ? static_cast<const void*>(masks)
                                                       : (table.empty() ? nullptr : table.data());

    std::vector<std::uint8_t> pixels;
    const std::uint8_t* bits;
    std::int32_t stride = 0;
    if (runLength) {
        pixels.assign(data + at, data + size);
        pixels.push_back(0);
        pixels.push_back(1);
        pixels.resize(pixels.size() + codecs::RunLengthDecoder::kLongestCommand + 2 * static_cast<std::size_t>(height) + 2, 0);
        bits = pixels.data();
    } else {
        const std::uint32_t rowSize = static_cast<std::uint32_t>(codecs::DibRowSize(layout.bitCount, width));
        const std::uint32_t step = rowSize + data[6] % 16;
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * layout.bitCount + 7) / 8;
        pixels.assign(static_cast<std::size_t>(height - 1) * step + rowBytes, 0);
        const std::size_t present = size - at < pixels.size() ? size - at : pixels.size();
        if (present) std::memcpy(pixels.data(), data + at, present);
        const bool bottomUp = data[7] & 1;
        stride = bottomUp ? -static_cast<std::int32_t>(step) : static_cast<std::int32_t>(step);
        bits = bottomUp ? pixels.data() + static_cast<std::size_t>(height - 1) * step : pixels.data();
    }

    const std::int32_t before = library.GetPagesCount(image);
    const ResultCode result =
        library.InsertPageFromMemory(image, -1, width, height, code, colourCount, colours, bits, stride);
    if (layout.indexed && colourCount > layout.mostColours) {
        Check(result == InvalidArgument && library.GetPagesCount(image) == before);
        return 0;
    }
    Check(result == kOk && library.GetPagesCount(image) == before + 1);
    Image& record = *HandleToImage(image);
    Page& page = *record.PageAt(before);
    Check(page.format == layout.pageFormat && page.Width() == width && page.Height() == height);
    Check(page.header.clrUsed == (layout.indexed ? colourCount : 0u));
    if (entries) Check(std::memcmp(page.colours, table.data(), table.size()) == 0);

    // The bounded decoder over the same block gives the same pixels.
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(page.imageSize) + 4, 0);
    const std::uint32_t compression = DecoderCompression(layout, colourCount);
    Check(codecs::DecodeDib(layout.bitCount, width, height, codecs::DibData{pixels.data(), pixels.size(), stride},
                            expected.data(), compression, masks) == codecs::kDecodeOk);
    const std::size_t pixelBytes = static_cast<std::size_t>(RowBytesOf(page.format, width));
    for (std::int32_t y = 0; y < height; ++y) {
        Check(std::memcmp(page.Row(y), &expected[static_cast<std::size_t>(y) * page.stride], pixelBytes) == 0);
        if (layout.bitCount == 4)
            for (std::size_t x = 0; x < pixelBytes; ++x) Check(page.Row(y)[x] < 16);
    }

    CheckDelivery(page, alignment);

    // At alignment 4 the delivery is a DIB's rows: inserted again they make
    // the same page (4-bit delivery keeps the low half of each index).
    const RowLayout dib = DeliveryLayout(page, 4, RowOrder::TopDown);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(RowsExtent(page, dib)) + 4, 0);
    Check(library.GetPageData(image, before, nullptr, nullptr, rows.data(), 4) == kOk);
    const std::uint32_t again = dib.bitCount == 1 ? kRawMono1 : dib.bitCount == 4 ? kRawIndexed4
                                                              : dib.bitCount == 8 ? kRawIndexed8
                                                                                  : kRawRgb24;
    const auto rowSize = static_cast<std::int32_t>(codecs::DibRowSize(dib.bitCount, width));
    Check(library.InsertPageFromMemory(image, -1, width, height, again, page.header.clrUsed, page.colours,
                                       rows.data(), rowSize) == kOk);
    Page& copy = *record.PageAt(before + 1);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < pixelBytes; ++x) {
            const std::uint8_t original = page.Row(y)[x];
            Check(copy.Row(y)[x] == (dib.bitCount == 4 ? (original & 0x0F) : original));
        }

    while (library.GetPagesCount(image) > 0) library.RemovePage(image, 0);
    return 0;
}
