// Raw page transfer from inside: the page rows writer against a bit-level
// model on pages with random bytes everywhere (padding included), both row
// orders; DIB pixels decoded with a bounded extent and bottom-up streams;
// packed DIBs as the clipboard holds them; memory failures; pages in use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/raw_rows_model.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/raw/dib_pixels.h"
#include "model/raw/page_rows_writer.h"
#include "model/raw/raw_data_format.h"
#include "page_builders.h"
#include "row_copy.h"

namespace {

using namespace tvx;
using Bytes = std::vector<std::uint8_t>;

// Copies each row over its whole stride, so the model also sees the random padding bytes. ownDepth
// tells it whether the rows are delivered as stored or converted: a kGray8 page asked for at 4
// bits is a conversion.
rawmodel::PageRows ModelOf(const Page& page, std::uint32_t bitCount) {
    rawmodel::PageRows rows;
    rows.bitCount = bitCount;
    rows.ownDepth = bitCount == page.header.bitCount;
    rows.width = static_cast<std::uint32_t>(page.Width());
    for (std::int32_t y = 0; y < page.Height(); ++y)
        rows.rows.emplace_back(page.Row(y), page.Row(y) + page.stride);
    return rows;
}

TEST(PageRowsWriter, EveryLayoutAndOrderMatchesTheModel) {
    struct Depth {
        std::int32_t format;
        std::uint32_t bitCount;
    };
    // The two 8-bit formats appear twice because they can also be delivered at 4 bits per pixel,
    // which packs two pixels into a byte.
    const Depth depths[] = {{kMono1, 1}, {kGray8, 8}, {kGray8, 4}, {kPalette8, 8}, {kPalette8, 4}, {kRgb24, 24}};
    // The fixed seed gives the same pages on every run, so a failure can be repeated.
    tvxtest::Lcg rng(15);
    Page page;
    for (const Depth& depth : depths) {
        // The widths sit on and around multiples of 8 and 32 pixels, where a 1-bit row begins a
        // new byte or a new 4-byte unit. Odd widths leave half a byte over at 4 bits.
        for (std::int32_t width : {1, 2, 3, 7, 8, 9, 31, 32, 33, 64, 65, 101}) {
            for (std::int32_t height : {1, 3}) {
                tvxtest::Shape(page, depth.format, width, height);
                tvxtest::FillRandom(page, rng);
                const rawmodel::PageRows model = ModelOf(page, depth.bitCount);
                // Zero and values that are no power of two are included, so the writer cannot
                // round row lengths with a bit mask alone.
                for (std::uint32_t alignment : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 64u}) {
                    for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
                        const RowLayout layout{depth.bitCount, alignment, order};
                        const bool bottomUp = order == RowOrder::BottomUp;
                        std::size_t extent = 0;
                        // This call is made for the extent alone and its bytes are dropped; the
                        // second call builds the expected block at the size found here.
                        rawmodel::Deliver(model, alignment, bottomUp, 16384, 0, &extent);
                        ASSERT_EQ(extent, RowsExtent(page, layout));
                        const Bytes expected = rawmodel::Deliver(model, alignment, bottomUp, extent + 16, 0xCD);
                        // The 16 bytes past the extent hold 0xCD in both blocks, so a write beyond
                        // the end shows up as a difference.
                        Bytes out(extent + 16, 0xCD);
                        WritePageRows(page, layout, out.data());
                        ASSERT_EQ(expected, out) << "format " << depth.format << " at " << depth.bitCount
                                                 << " bits, width " << width << ", height " << height
                                                 << ", alignment " << alignment << (bottomUp ? ", bottom-up" : "");
                    }
                }
            }
        }
    }
}

// The streamed copy of pictures too large for the caches, in both
// directions, to a destination off any alignment with gaps between rows.
TEST(RowCopy, LargePicturesAreStreamedByteForByte) {
    // Both sizes are chosen to lie above the limits in codecs: the row by 37 bytes, which also
    // keeps its length uneven, and the picture by the row count below.
    const std::size_t rowBytes = codecs::kStreamedRowBytes + 37;
    // The division rounds down, so one extra row would be enough to pass kStreamedBytes; the
    // second leaves more than a full row to spare.
    const std::size_t rows = static_cast<std::size_t>(codecs::kStreamedBytes / rowBytes) + 2;
    // The two pitches differ, so stepping through one side with the other side's pitch would give
    // wrong bytes from the second row on.
    const std::size_t sourcePitch = rowBytes + 11, pitch = rowBytes + 3;
    Bytes source(sourcePitch * rows);
    tvxtest::Lcg rng(7);
    for (std::uint8_t& b : source) b = static_cast<std::uint8_t>(rng.Next());
    for (bool bottomUp : {false, true}) {
        Bytes out(pitch * rows + 5, 0xCD);
        // Bottom-up copying starts at the last stored row and walks back with a negative step,
        // while the destination is still filled from its beginning.
        const std::uint8_t* first = bottomUp ? &source[sourcePitch * (rows - 1)] : source.data();
        const std::ptrdiff_t step = bottomUp ? -static_cast<std::ptrdiff_t>(sourcePitch) : static_cast<std::ptrdiff_t>(sourcePitch);
        codecs::CopyRows(out.data() + 5, static_cast<std::ptrdiff_t>(pitch), first, step, rowBytes, rows);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t stored = bottomUp ? rows - 1 - r : r;
            ASSERT_EQ(0, std::memcmp(&out[5 + r * pitch], &source[stored * sourcePitch], rowBytes)) << r;
            // The buffer holds a full pitch for the last row too, so the three bytes after that
            // row are checked like the other gaps.
            for (std::size_t i = rowBytes; i < pitch && 5 + r * pitch + i < out.size(); ++i)
                ASSERT_EQ(0xCD, out[5 + r * pitch + i]) << "gap after row " << r;
        }
        // The five bytes ahead of the shifted destination must be untouched as well.
        for (std::size_t i = 0; i < 5; ++i) ASSERT_EQ(0xCD, out[i]);
    }
}

// Only a palette page with 1 to 16 colours is delivered at 4 bits. With 17 colours it needs 8, and
// a count of 0 also gives 8. Grey pages keep 8 bits even with a count of 16, and the other formats
// keep their own depth.
TEST(PageRowsWriter, DeliveredDepth) {
    Page page;
    struct Case {
        std::int32_t format;
        std::uint32_t colours;
        std::uint32_t bits;
    } cases[] = {{kPalette8, 1, 4}, {kPalette8, 16, 4}, {kPalette8, 17, 8}, {kPalette8, 0, 8},
                 {kGray8, 16, 8},   {kMono1, 2, 1},     {kRgb24, 0, 24}};
    for (const Case& c : cases) {
        tvxtest::Shape(page, c.format, 3, 1);
        page.header.clrUsed = c.colours;
        EXPECT_EQ(c.bits, DeliveredBitCount(page)) << c.format << " with " << c.colours;
    }
    tvxtest::Shape(page, kRgb24, 5, 0);
    EXPECT_EQ(0u, RowsExtent(page, DeliveryLayout(page, 4, RowOrder::TopDown))) << "a page without rows";
}

// ---------------------------------------------------------------------------

TEST(DibPixels, EachCodeMakesItsPageFormatNeverGrey) {
    Bytes grey(1024);
    // Entry i becomes i, i, i, 0. A pure grey ramp is the table most likely to be taken for a grey
    // page, yet the indexed codes must still give kPalette8.
    for (int i = 0; i < 256; ++i) std::memset(&grey[4 * i], i, 3);
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // An end-of-bitmap mark and nothing else, which is a complete run-length stream that sets no
    // pixels.
    const std::uint8_t stream[2] = {0, 1};
    const std::uint8_t rows[16] = {};
    struct Case {
        std::uint32_t code, colours;
        std::int32_t format;
        std::uint32_t used;
    } cases[] = {{kRawMono1, 2, kMono1, 2},        {kRawIndexed4, 16, kPalette8, 16}, {kRawIndexed8, 256, kPalette8, 256},
                 {kRawRgb16, 3, kRgb24, 0},        {kRawRgb24, 0, kRgb24, 0},         {kRawRgb32, 0, kRgb24, 0},
                 {kRawRle4, 256, kPalette8, 256}, {kRawRle8, 7, kPalette8, 7}};
    for (const Case& c : cases) {
        DibPixels pixels;
        pixels.width = 2;
        pixels.height = 1;
        pixels.dataFormat = c.code;
        pixels.colourCount = c.colours;
        // For 16-bit pixels the colour table pointer carries the three channel masks instead, and
        // the count of 3 in the case is the number of masks.
        pixels.colourTable = c.code == kRawRgb16 ? static_cast<const void*>(masks) : grey.data();
        // Relies on the two run-length codes being numbered above all the other codes used here.
        pixels.bits = c.code >= kRawRle4 ? stream : rows;
        pixels.stride = 16;
        ASSERT_EQ(kOk, CheckDibPixels(pixels)) << c.code;
        Page* page = nullptr;
        ASSERT_EQ(kOk, DecodeDibPixels(pixels, page)) << c.code;
        EXPECT_EQ(c.format, page->format) << c.code;
        EXPECT_EQ(BitCountOf(c.format), page->header.bitCount);
        EXPECT_EQ(c.used, page->header.clrUsed);
        // For the 24-bit pages used is 0, so no bytes are compared.
        EXPECT_EQ(0, std::memcmp(page->colours, grey.data(), 4 * c.used));
        EXPECT_EQ(-1, page->sourceIndex);
        delete page;
    }
}

// 24-bit rows 3 pixels wide; pixel (x, y) has the bytes 10y + x, 100 + 10y + x, 200 + 10y + x.
Bytes Rgb3(std::int32_t rows, bool bottomUp) {
    // Three pixels take 9 bytes, and 3 bytes of zero padding bring the row to 12.
    Bytes bytes(12 * static_cast<std::size_t>(rows), 0);
    for (std::int32_t y = 0; y < rows; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            for (int b = 0; b < 3; ++b)
                bytes[12 * (bottomUp ? rows - 1 - y : y) + 3 * x + b] = static_cast<std::uint8_t>(100 * b + 10 * y + x);
    return bytes;
}

// Puts the first stored byte in the lowest bits. Pages keep blue first, so the result reads as
// 0xRRGGBB. Valid for 24-bit pages only.
std::uint32_t PixelOf(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = page.Row(y) + 3 * x;
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
// The value PixelOf must give for a pixel made by Rgb3. Pixel (1, 1) has the bytes 11, 111 and
// 211; the largest byte used by these tests is 222, so none wraps.
std::uint32_t Expected3(std::int32_t x, std::int32_t y) {
    const std::uint32_t v = static_cast<std::uint32_t>(10 * y + x);
    return v | ((100 + v) << 8) | ((200 + v) << 16);
}

TEST(DibPixels, BoundedDataDecodesMissingRowsAsZeros) {
    for (bool bottomUp : {false, true}) {
        const Bytes rows = Rgb3(3, bottomUp);
        DibPixels pixels;
        pixels.width = 3;
        pixels.height = 3;
        pixels.dataFormat = kRawRgb24;
        // The stride leads from one decoded row to the next, so it is negative when the top row is
        // stored last.
        pixels.stride = bottomUp ? -12 : 12;
        pixels.available = 12 + 4;  // the first stored row, one pixel and a third of the next
        const Bytes block(rows.begin(), rows.begin() + 16);  // exactly what may be read
        // The first row to decode; bottom-up it lies past what the block holds.
        pixels.bits = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(block.data()) +
                                                            (bottomUp ? 24 : 0));
        Page* page = nullptr;
        ASSERT_EQ(kOk, DecodeDibPixels(pixels, page));
        // Stored row 0 is the picture's top row, or its bottom row.
        const std::int32_t full = bottomUp ? 2 : 0, partial = 1, missing = bottomUp ? 0 : 2;
        for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(Expected3(x, full), PixelOf(*page, x, full)) << bottomUp;
        EXPECT_EQ(Expected3(0, partial), PixelOf(*page, 0, partial));
        // Of the 4 bytes left for this row, 3 belong to pixel 0 and 1 to pixel 1, so only the
        // lowest byte, 11, survives.
        EXPECT_EQ(Expected3(1, partial) & 0xFF, PixelOf(*page, 1, partial)) << "a pixel cut short keeps its bytes";
        EXPECT_EQ(0u, PixelOf(*page, 2, partial));
        for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(0u, PixelOf(*page, x, missing));
        delete page;
    }
}

// In the stream a count and a value make a run, 0 0 ends a line and 0 1 ends the picture. So 2 1 1
// 2 gives the row 1 1 2, and 1 3 gives a single 3 whose line end leaves the other two pixels zero.
TEST(DibPixels, RunLengthStreamsBoundedAndBottomUp) {
    // Rows: 1 1 2 / 3 . . / 4 4 4, the first decoded row first.
    const Bytes stream = {2, 1, 1, 2, 0, 0, 1, 3, 0, 0, 3, 4, 0, 1};
    struct Case {
        bool bottomUp;
        std::size_t available;
        std::vector<std::uint8_t> rows;  // the page, top row first
    } cases[] = {
        {false, stream.size(), {1, 1, 2, 3, 0, 0, 4, 4, 4}},
        {true, stream.size(), {4, 4, 4, 3, 0, 0, 1, 1, 2}},
        {false, 9, {1, 1, 2, 3, 0, 0, 0, 0, 0}},  // cut inside the second end of line
        {true, 5, {0, 0, 0, 0, 0, 0, 1, 1, 2}},   // cut inside the first end of line
    };
    for (const Case& c : cases) {
        // Copied at exactly the available length, so that a read past the cut leaves the
        // allocation and can be noticed by a memory checker.
        const Bytes block(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(c.available));
        DibPixels pixels;
        pixels.width = 3;
        pixels.height = 3;
        pixels.dataFormat = kRawRle8;
        pixels.bits = block.data();
        pixels.available = block.size();
        // A stream has no stride that could be negative, so its row order is passed as a flag.
        pixels.bottomUpStream = c.bottomUp;
        Page* page = nullptr;
        ASSERT_EQ(kOk, DecodeDibPixels(pixels, page));
        for (std::int32_t y = 0; y < 3; ++y)
            for (std::int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(c.rows[static_cast<std::size_t>(3 * y + x)], page->Row(y)[x])
                    << c.bottomUp << " " << c.available << ": " << x << ", " << y;
        delete page;
    }
}

TEST(DibPixels, ARowBufferTakenAgainHasClearPaddingAndSlack) {
    // 101 pixels: 303 bytes a row and one byte of padding; over 64 KiB, so
    // the freed buffer is kept for reuse where the platform allows.
    Page old;
    tvxtest::Shape(old, kRgb24, 101, 300);
    // Dirties the rows, their padding and the 4 bytes after them, so that a reused buffer which is
    // not cleared shows 0xFF.
    std::memset(old.bits, 0xFF, static_cast<std::size_t>(old.imageSize) + 4);
    ClearPage(old);
    const Bytes rows = [] {
        Bytes bytes(304 * 300);
        // The source padding is nonzero in every row; in row 0 byte 303 is 303 * 7 + 1 = 2122,
        // stored as 74. Copying all 304 bytes would therefore fail the padding check below.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return bytes;
    }();
    DibPixels pixels;
    pixels.width = 101;
    pixels.height = 300;
    pixels.dataFormat = kRawRgb24;
    pixels.bits = rows.data();
    pixels.stride = 304;
    Page* page = nullptr;
    ASSERT_EQ(kOk, DecodeDibPixels(pixels, page));
    ASSERT_EQ(304, page->stride);
    for (std::int32_t y = 0; y < 300; ++y) {
        ASSERT_EQ(0, std::memcmp(page->Row(y), &rows[304 * static_cast<std::size_t>(y)], 303)) << y;
        ASSERT_EQ(0, page->Row(y)[303]) << "padding of row " << y;
    }
    // The buffer extends 4 bytes beyond imageSize, and these have to be zero too.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, page->bits[page->imageSize + i]) << "slack";
    delete page;
}

TEST(DibPixels, MemoryFailuresLeaveNoPage) {
    const Bytes rows = Rgb3(2, false);
    DibPixels pixels;
    pixels.width = 3;
    pixels.height = 2;
    pixels.dataFormat = kRawRgb24;
    pixels.bits = rows.data();
    pixels.stride = 12;
    for (int allowed : {0, 1, 2}) {  // the page, its field records, its pixels
        // A junk pointer that is never followed. The decoder has to replace it with null when it
        // fails, or a caller would go on to delete it.
        Page* page = reinterpret_cast<Page*>(0x10);
        MemFailAfter(allowed);
        const ResultCode result = DecodeDibPixels(pixels, page);
        // Failing is switched off before the checks, because the setting is not tied to this test
        // and would hit later allocations.
        MemFailAfter(-1);
        EXPECT_EQ(OutOfMemory, result) << allowed;
        EXPECT_EQ(nullptr, page);
    }
}

// ---------------------------------------------------------------------------

// A packed DIB in a 4-byte aligned block.
class PackedDib {
public:
    // Writes the 40 bytes of a BITMAPINFOHEADER whatever headerSize claims. For a longer header
    // the caller adds the remaining fields and pads up to the claimed size. The fields left at
    // zero are the image size, the two resolutions and the important colours.
    PackedDib(std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
              std::uint32_t compression, std::uint32_t coloursUsed) {
        Put32(headerSize);
        Put32(static_cast<std::uint32_t>(width));
        Put32(static_cast<std::uint32_t>(height));
        Put16(1);
        Put16(bitCount);
        Put32(compression);
        for (int i = 0; i < 3; ++i) Put32(0);
        Put32(coloursUsed);
        Put32(0);
    }
    // Writes the low byte first, the order a DIB uses, independent of the machine's own order.
    void Put16(std::uint16_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)), bytes_.push_back(static_cast<std::uint8_t>(v >> 8)); }
    void Put32(std::uint32_t v) { Put16(static_cast<std::uint16_t>(v)), Put16(static_cast<std::uint16_t>(v >> 16)); }
    void Put(const Bytes& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    // Also cuts the block when the size is smaller than what it already holds.
    void PadTo(std::size_t size) { bytes_.resize(size, 0); }
    // The block, aligned, of `size` bytes (all of them when 0).
    const std::uint8_t* Block() {
        // Rounds up to whole 4-byte units, so 58 bytes take 15 units. The pointer returned stays
        // good until the next call of Block or the end of the object.
        storage_.assign((bytes_.size() + 3) / 4, 0);
        std::memcpy(storage_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<const std::uint8_t*>(storage_.data());
    }
    std::size_t Size() const { return bytes_.size(); }

private:
    Bytes bytes_;
    // Holds the copy that is handed out; its 32-bit elements guarantee the alignment that a vector
    // of bytes does not promise.
    std::vector<std::uint32_t> storage_;
};

// Takes a block through describing, checking and decoding. A size other than 0 pretends the block
// ends there. The description points into the storage of dib, so dib has to outlive the decoding;
// the caller deletes the page.
Page* Decode(PackedDib& dib, std::size_t size = 0) {
    DibPixels pixels;
    const std::uint8_t* block = dib.Block();
    EXPECT_EQ(kOk, DescribePackedDib(block, size ? size : dib.Size(), pixels));
    EXPECT_EQ(kOk, CheckDibPixels(pixels));
    Page* page = nullptr;
    EXPECT_EQ(kOk, DecodeDibPixels(pixels, page));
    return page;
}

TEST(PackedDib, HeadersTablesMasksAndRowOrders) {
    {  // 8 bits, colours used 0: 256 entries; bottom-up rows.
        PackedDib dib(40, 2, 2, 8, 0, 0);
        Bytes table(1024);
        for (int i = 0; i < 1024; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
        dib.Put(table);
        dib.Put({5, 6, 0, 0, 7, 8, 0, 0});  // stored bottom row first
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(kPalette8, page->format);
        EXPECT_EQ(256u, page->header.clrUsed);
        EXPECT_EQ(0, std::memcmp(page->colours, table.data(), 1024));
        // The row stored second, 7 8, is the top one. Each row has 2 pixel bytes and 2 bytes of
        // padding.
        EXPECT_EQ((Bytes{7, 8, 5, 6}), (Bytes{page->Row(0)[0], page->Row(0)[1], page->Row(1)[0], page->Row(1)[1]}));
        delete page;
    }
    {  // 4 bits, 3 colours, top-down (negative height).
        PackedDib dib(40, 3, -2, 4, 0, 3);
        dib.Put(Bytes(12, 0x40));
        // The high half of a byte is the left pixel: 0x12 0x00 reads 1 2 0, and 0x21 0x20 reads 2
        // 1 2. Each row fills 4 bytes.
        dib.Put({0x12, 0x00, 0, 0, 0x21, 0x20, 0, 0});
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(3u, page->header.clrUsed);
        EXPECT_EQ((Bytes{1, 2, 0, 2, 1, 2}), (Bytes{page->Row(0)[0], page->Row(0)[1], page->Row(0)[2], page->Row(1)[0],
                                                    page->Row(1)[1], page->Row(1)[2]}));
        delete page;
    }
    {  // 16 bits with masks after a 40-byte header: 5-6-5.
        PackedDib dib(40, 1, 1, 16, 3, 0);
        dib.Put32(0xF800), dib.Put32(0x07E0), dib.Put32(0x001F);
        // The pixel is 0xF81F, stored low byte first. Its full 5-bit channels have to widen to
        // 255, not to 248.
        dib.Put({0x1F, 0xF8, 0, 0});  // red 31, green 0, blue 31
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(kRgb24, page->format);
        EXPECT_EQ(0xFF00FFu, PixelOf(*page, 0, 0));
        delete page;
    }
    {  // 32 bits, a 124-byte header holding the masks, two table entries skipped.
        PackedDib dib(124, 1, 1, 32, 3, 2);
        // These land at offset 40, which is inside the 124-byte header, and the padding then
        // completes the header.
        dib.Put32(0x000000FF), dib.Put32(0x0000FF00), dib.Put32(0x00FF0000);  // red, green, blue
        dib.PadTo(124);
        // If the two entries were not skipped, the pixel would be read from these 0xEE bytes.
        dib.Put(Bytes(8, 0xEE));
        // The masks make the lowest byte red, so 10 is red, 20 green and 30 blue. No mask covers
        // the 40.
        dib.Put({10, 20, 30, 40});
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(0x0A141Eu, PixelOf(*page, 0, 0)) << "blue 30, green 20, red 10";
        delete page;
    }
    {  // Run-length 8, bottom-up: the stream's first row is the bottom row.
        PackedDib dib(40, 2, 2, 8, 1, 2);
        dib.Put(Bytes(8, 0));
        // The line of ones comes first in the stream and must end up as row 1; the line of zeros
        // becomes row 0.
        dib.Put({2, 1, 0, 0, 2, 0, 0, 1});
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(0, page->Row(0)[0]);
        EXPECT_EQ(1, page->Row(1)[1]);
        delete page;
    }
    {  // Run-length 4 stored top-down keeps its order.
        PackedDib dib(40, 2, -2, 4, 2, 2);
        dib.Put(Bytes(8, 0));
        // One run of two pixels with index 1, then the end of the picture. The second row is never
        // mentioned and stays zero.
        dib.Put({2, 0x11, 0, 1});
        Page* page = Decode(dib);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(1, page->Row(0)[1]);
        EXPECT_EQ(0, page->Row(1)[0]);
        delete page;
    }
    {  // A block cut inside the rows: what is not there decodes as zeros, and
       // bottom-up the missing rows are the top ones.
        PackedDib dib(40, 3, 3, 24, 0, 0);
        dib.Put(Rgb3(3, true));
        // The header, the whole bottom row, and 6 bytes of the middle row, which are its first two
        // pixels.
        Page* page = Decode(dib, 40 + 12 + 6);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(Expected3(2, 2), PixelOf(*page, 2, 2));
        EXPECT_EQ(Expected3(1, 1), PixelOf(*page, 1, 1));
        EXPECT_EQ(0u, PixelOf(*page, 2, 1));
        EXPECT_EQ(0u, PixelOf(*page, 0, 0));
        delete page;
    }
}

// Each entry breaks a rule on sizes or on combinations of fields, and all must be refused while
// the block is described, before anything is decoded.
TEST(PackedDib, UnusableBlocksAreRefused) {
    struct Bad {
        const char* what;
        std::uint32_t headerSize;
        std::int32_t width, height;
        std::uint16_t bitCount;
        std::uint32_t compression, coloursUsed;
        std::size_t extra;  // bytes after the header
        std::size_t cut;    // block size, 0 for all of it
    } bad[] = {
        {"shorter than a header", 40, 1, 1, 24, 0, 0, 4, 39},
        {"a core header", 12, 1, 1, 24, 0, 0, 40, 0},
        {"a header longer than the block", 124, 1, 1, 24, 0, 0, 4, 0},
        {"2 bits", 40, 1, 1, 2, 0, 0, 64, 0},
        {"bit fields with 8 bits", 40, 1, 1, 8, 3, 0, 1100, 0},
        {"run-length 8 with 4 bits", 40, 1, 1, 4, 1, 0, 100, 0},
        {"compression 6", 40, 1, 1, 32, 6, 0, 64, 0},
        {"257 colours", 40, 1, 1, 8, 0, 257, 1100, 0},
        {"the table past the block", 40, 1, 1, 8, 0, 16, 60, 0},
        {"the masks past the block", 40, 1, 1, 16, 3, 0, 8, 0},
        {"masks in a 44-byte header", 44, 1, 1, 32, 3, 0, 64, 0},
        {"the smallest height", 40, 1, INT32_MIN, 24, 0, 0, 64, 0},
        {"a negative width", 40, -1, 1, 24, 0, 0, 64, 0},
    };
    for (const Bad& b : bad) {
        PackedDib dib(b.headerSize, b.width, b.height, b.bitCount, b.compression, b.coloursUsed);
        // The constructor wrote 40 bytes, so the block has 40 + extra. That leaves 60 bytes where
        // 16 table entries need 64, and 8 where three masks need 12. For 257 colours the 1100
        // bytes would hold the table, so there the count itself is refused.
        dib.PadTo(40 + b.extra);
        DibPixels pixels;
        EXPECT_EQ(InvalidArgument, DescribePackedDib(dib.Block(), b.cut ? b.cut : dib.Size(), pixels)) << b.what;
    }
    PackedDib masked(40, 1, 1, 16, 3, 0);
    masked.PadTo(80);
    // Has 96 bytes, enough for the 80-byte block moved up by one byte.
    std::vector<std::uint32_t> storage(24);
    // One byte past a 4-byte boundary, so the masks at offset 40 cannot be read as aligned 32-bit
    // values.
    auto* misaligned = reinterpret_cast<std::uint8_t*>(storage.data()) + 1;
    std::memcpy(misaligned, masked.Block(), masked.Size());
    DibPixels pixels;
    EXPECT_EQ(InvalidArgument, DescribePackedDib(misaligned, masked.Size(), pixels)) << "masks not 4-byte aligned";
    EXPECT_EQ(InvalidArgument, DescribePackedDib(nullptr, 100, pixels));
}

// ---------------------------------------------------------------------------
// The two methods on the library object.

struct RawCalls : ::testing::Test {
    void SetUp() override {
        handle = Library().CreateEmptyImage();
        ASSERT_FALSE(IsFailure(handle));
        image = HandleToImage(handle);
    }
    void TearDown() override {
        // A test may stop early with a made-up dc or a refusing sync still set, so both are taken
        // away before the image is removed.
        for (std::int32_t i = 0; i < image->PageCount(); ++i) image->PageAt(i)->dc = nullptr;
        Library().SetSync(nullptr, 0);
        EXPECT_EQ(kOk, Library().RemoveImage(handle));
    }
    ResultCode Insert() {
        // Three 24-bit pixels in 9 bytes; the remaining 3 of the 12 are zero padding.
        static const std::uint8_t row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        return Library().InsertPageFromMemory(handle, -1, 3, 1, kRawRgb24, 0, nullptr, row, 12);
    }
    ImageHandle handle = 0;
    // The object behind handle. It goes away with RemoveImage and is not deleted here.
    Image* image = nullptr;
};

TEST_F(RawCalls, MemoryFailuresAddNoPage) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kOk, Insert());  // the page list is full now
    // Decoding takes three allocations, as MemoryFailuresLeaveNoPage shows, and growing the full
    // page list is the fourth.
    for (int allowed = 0; allowed < 4; ++allowed) {
        MemFailAfter(allowed);
        const ResultCode result = Insert();
        MemFailAfter(-1);
        EXPECT_EQ(OutOfMemory, result) << "allocation " << allowed << " fails: page, pixels, page list";
        EXPECT_EQ(4, image->PageCount());
    }
    // After the failures the list must still be able to grow and take a fifth page.
    EXPECT_EQ(kOk, Insert());
}

TEST_F(RawCalls, PagesInUseOrWithoutPixels) {
    ASSERT_EQ(kOk, Insert());
    Page& page = *image->PageAt(0);
    // A marker that only has to be non-null: a page with a dc counts as in use.
    page.dc = reinterpret_cast<void*>(0x1000);
    Bytes out(64, 0xCD);
    DibHeader header;
    // The same buffer is passed for both outputs, so one comparison shows whether either was
    // written.
    EXPECT_EQ(PageInUse, Library().GetPageData(handle, 0, &header, out.data(), out.data(), 4));
    EXPECT_EQ(Bytes(64, 0xCD), out) << "nothing written";
    page.dc = nullptr;
    // The page stays in the image but loses its pixels, which has to give Failed and not a header
    // with empty rows.
    ClearPage(page);
    EXPECT_EQ(Failed, Library().GetPageData(handle, 0, &header, nullptr, out.data(), 4));
    EXPECT_EQ(Bytes(64, 0xCD), out);
}

// A sync function that answers 0 refuses the call, and the library then returns Busy.
std::int32_t TVX_STDCALL Refuse(std::int32_t, std::int32_t) { return 0; }

TEST_F(RawCalls, ARefusedSyncTouchesNothing) {
    ASSERT_EQ(kOk, Insert());
    Library().SetSync(&Refuse, 0);
    EXPECT_EQ(Busy, Insert());
    Bytes out(64, 0xCD);
    EXPECT_EQ(Busy, Library().GetPageData(handle, 0, nullptr, nullptr, out.data(), 4));
    Library().SetSync(nullptr, 0);
    // Still the one page inserted before the sync was set, so the refused insert added nothing.
    EXPECT_EQ(1, image->PageCount());
    EXPECT_EQ(Bytes(64, 0xCD), out);
}

}  // namespace
