// TVX_InsertPageFromMemory and TVX_GetPageData through the exports: every
// data format by pixel position, the refusals that add no page, run-length
// streams clipped to the page, every row layout against a bit-level model,
// the result rules of the buffers, and the round trip the clipboard takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "raw_rows_model.h"
#include "tvx_loader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Registers the two exports when the file's static objects are built, before main runs the tests.
// The first list takes the handle under test with page 0, the second an image with the page under
// test. The remaining arguments are well formed, so a refusal can only come from the handle or the
// page.
const tvxtest::HandleCallRegistration kRawCalls(
    {{"TVX_InsertPageFromMemory",
      [](TVX_IMAGE h, TVX_IMAGE) {
          // Two 24-bit pixels are 6 bytes; the array has 8 to fill the stride passed.
          const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6};
          return TVX(TVX_InsertPageFromMemory)(h, 0, 2, 1, TVX_RAW_24BIT, 0, nullptr, pixels, 8);
      }},
     {"TVX_GetPageData",
      [](TVX_IMAGE h, TVX_IMAGE) {
          // Room for the 40-byte header, the one output asked for.
          uint8_t header[40];
          return TVX(TVX_GetPageData)(h, 0, header, nullptr, nullptr, 4);
      }}},
    {{"TVX_InsertPageFromMemory (position)",
      [](TVX_IMAGE v, TVX_IMAGE page) {
          const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6};
          return TVX(TVX_InsertPageFromMemory)(v, page + 1, 2, 1, TVX_RAW_24BIT, 0, nullptr, pixels, 8);
      }},
     {"TVX_GetPageData", [](TVX_IMAGE v, TVX_IMAGE page) {
          uint8_t header[40];
          return TVX(TVX_GetPageData)(v, page, header, nullptr, nullptr, 4);
      }}});

// Owns one library image for the length of a test, so that the image is removed when an ASSERT
// leaves the test early as well.
class Image {
public:
    // EXPECT and not ASSERT, because ASSERT returns from the function, which GoogleTest doesn't
    // support in a constructor.
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    // A copy would remove the same handle a second time.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }
    int32_t Pages() const { return TVX(TVX_GetPagesCount)(handle_); }
    // Gives -1 for an image without pages.
    int32_t Last() const { return Pages() - 1; }
    // Passes the arguments on in an order that lets the position be left out; the default of -1
    // appends. It can be const because the handle itself doesn't change, only the image behind it.
    TVX_RESULT Insert(int32_t width, int32_t height, uint32_t format, uint32_t count, const void* table,
                      const void* bits, int32_t stride, int32_t position = -1) const {
        return TVX(TVX_InsertPageFromMemory)(handle_, position, width, height, format, count, table, bits, stride);
    }
    // Gives the pixel as a Windows colour value, red in the lowest byte, so it compares directly
    // with Windows() and EntryColour().
    uint32_t Pixel(int32_t page, int32_t x, int32_t y) const {
        return static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y));
    }

private:
    TVX_IMAGE handle_;
};

// The 40-byte header as the host reads it.
struct Header {
    // The order and widths of the fields are those of BITMAPINFOHEADER. They fall on their natural
    // alignment, so the compiler adds no padding, which the static_assert below confirms.
    uint32_t size;
    int32_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression, sizeImage;
    int32_t xPelsPerMeter, yPelsPerMeter;
    uint32_t clrUsed, clrImportant;
};
static_assert(sizeof(Header) == 40, "BITMAPINFOHEADER");

// Asks for the header alone. The struct starts zeroed, so after a failure, which is recorded here,
// the caller compares zeros and not stray memory.
Header HeaderOf(const Image& image, int32_t page) {
    Header header{};
    EXPECT_EQ(0, TVX(TVX_GetPageData)(image.handle(), page, &header, nullptr, nullptr, 4));
    return header;
}

// A Windows colour value from a table entry's blue, green, red bytes.
uint32_t Windows(uint32_t blue, uint32_t green, uint32_t red) { return red | (green << 8) | (blue << 16); }
// Table entries are blue, green, red, reserved; the reserved byte has no part in the colour.
uint32_t EntryColour(const uint8_t* entry) { return Windows(entry[0], entry[1], entry[2]); }

// A colour table of `count` distinct colours, reserved bytes set as well.
Bytes Table(uint32_t count) {
    Bytes table(4 * count);
    for (uint32_t i = 0; i < count; ++i) {
        // Blue alone keeps the entries apart: 10 + i modulo 256 doesn't repeat for up to 256
        // entries.
        table[4 * i] = static_cast<uint8_t>(10 + i);
        table[4 * i + 1] = static_cast<uint8_t>(200 - i);
        table[4 * i + 2] = static_cast<uint8_t>(i * 7);
        // Not zero for the tables of the format cases, so an entry delivered with its reserved
        // byte cleared would not match.
        table[4 * i + 3] = static_cast<uint8_t>(0xA0 + i);
    }
    return table;
}

// Source rows of `stride` bytes (gaps filled with 0xA5, which no pixel may
// take in), row r holding the bytes of picture row r, or of the picture's
// last row when the data is bottom-up. Returns the address of the picture's
// top row and the stride to pass.
struct Source {
    Bytes bytes;
    // Points into bytes. Moving a Source keeps the vector's memory and with it this address; a
    // copy would still point into the original.
    const uint8_t* top;
    int32_t stride;
};
Source Rows(const std::vector<Bytes>& pictureRows, size_t stride, bool bottomUp) {
    Source s;
    s.bytes.assign(stride * pictureRows.size(), 0xA5);
    for (size_t r = 0; r < pictureRows.size(); ++r) {
        // With three bottom-up rows, picture row 0 is stored as row 2 and row 2 as row 0.
        const size_t stored = bottomUp ? pictureRows.size() - 1 - r : r;
        std::memcpy(&s.bytes[stored * stride], pictureRows[r].data(), pictureRows[r].size());
    }
    // For three rows of 20 bytes stored bottom-up this is byte 40 with a stride of -20, so the
    // reader meets 40, 20 and 0.
    s.top = bottomUp ? &s.bytes[(pictureRows.size() - 1) * stride] : s.bytes.data();
    s.stride = bottomUp ? -static_cast<int32_t>(stride) : static_cast<int32_t>(stride);
    return s;
}

// Channel widening of masked pixels: round(value x 255 / largest).
uint32_t Widen(uint32_t value, uint32_t largest) { return (value * 255 + largest / 2) / largest; }

// ---------------------------------------------------------------------------

TEST(InsertPageFromMemory, Rgb24RowsFollowTheStride) {
    const uint8_t rows[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    Image image;
    ASSERT_EQ(0, image.Insert(3, 2, TVX_RAW_24BIT, 0, nullptr, rows, 12));
    // The same buffer read backwards: it starts at the second stored row and steps back 12 bytes,
    // so page 1 is page 0 upside down.
    ASSERT_EQ(0, image.Insert(3, 2, TVX_RAW_24BIT, 0, nullptr, rows + 12, -12));
    for (int32_t x = 0; x < 3; ++x) {
        const uint8_t* first = rows + 3 * x;
        const uint8_t* second = rows + 12 + 3 * x;
        EXPECT_EQ(Windows(first[0], first[1], first[2]), image.Pixel(0, x, 0));
        EXPECT_EQ(Windows(second[0], second[1], second[2]), image.Pixel(0, x, 1));
        EXPECT_EQ(Windows(second[0], second[1], second[2]), image.Pixel(1, x, 0)) << "bottom-up: last row first";
        EXPECT_EQ(Windows(first[0], first[1], first[2]), image.Pixel(1, x, 1));
    }
    const Header header = HeaderOf(image, 1);
    EXPECT_EQ(24, header.bitCount);
    EXPECT_EQ(3, header.width);
    EXPECT_EQ(2, header.height);
    EXPECT_EQ(0u, header.clrUsed);
}

// One case per data format: 5 x 3 pixels, source rows with gaps, pixels
// checked at every position against the format's definition.
struct FormatCase {
    // The cases mix top-down and bottom-up data. Except in the plain 32-bit case, where 5 pixels
    // fill 20 bytes exactly, the strides are longer than the pixels need, so a reader that ignores
    // the stride runs into the filler bytes.
    const char* name;
    uint32_t code;
    uint32_t colours;    // table entries, or 3 for masks
    bool masks;
    bool bottomUp;
    size_t stride;       // source bytes per row
    int expectedBits;    // header bit count of the new page as delivered
    int paletteSize;     // TVX_GetPalette's size: 2 (1-bit), 256 (palette), 0 (24-bit)
};

// The picture's row r, pixel x, as a source value: an index, or a 16-, 24-
// or 32-bit pixel.
uint32_t SourceValue(uint32_t code, uint32_t x, uint32_t r) {
    // Numbers the pixels of the 5-wide picture from 0 to 14; mixing n gives neighbouring pixels
    // different values in most formats, so swapped positions show.
    const uint32_t n = r * 5 + x;
    switch (code) {
    case TVX_RAW_1BIT: return (n * 7 + r) % 3 == 0 ? 1 : 0;
    // The remainders, 11 here and 23 for 8 bits, equal the colour counts in the case table, so
    // each index has an entry.
    case TVX_RAW_4BIT: return (n * 5 + 3) % 11;
    case TVX_RAW_8BIT: return (n * 13 + 1) % 23;
    case TVX_RAW_16BIT: return (n * 40503u + 977) & 0xFFFF;
    case TVX_RAW_24BIT: return (n * 2654435761u) & 0xFFFFFF;
    // Also sets bits in the top byte, which a plain 32-bit pixel doesn't use and which must not
    // change the colour.
    default: return n * 2654435761u ^ 0x5A5A0000u;
    }
}

Bytes SourceRow(uint32_t code, uint32_t r) {
    Bytes row;
    if (code == TVX_RAW_1BIT) {
        row.assign(1, 0);
        // Pixel 0 is the highest bit. Five pixels fill bits 7 to 3 and leave the low three.
        for (uint32_t x = 0; x < 5; ++x) row[0] = static_cast<uint8_t>(row[0] | (SourceValue(code, x, r) << (7 - x)));
        row[0] |= 0x05;  // bits past the width are not pixels
        return row;
    }
    if (code == TVX_RAW_4BIT) {
        row.assign(3, 0);
        // The even pixel of a pair takes the high half of the byte.
        for (uint32_t x = 0; x < 5; ++x) row[x / 2] = static_cast<uint8_t>(row[x / 2] | (SourceValue(code, x, r) << (x % 2 ? 0 : 4)));
        // Five pixels take two and a half bytes. The spare half gets 14, which lies past the
        // table's 11 entries.
        row[2] |= 0x0E;  // the half-byte past the width
        return row;
    }
    const uint32_t bytes = code == TVX_RAW_8BIT ? 1 : code == TVX_RAW_16BIT ? 2 : code == TVX_RAW_24BIT ? 3 : 4;
    // Pixels wider than a byte are stored with the lowest byte first, which puts blue before green
    // and red in 24-bit data.
    for (uint32_t x = 0; x < 5; ++x)
        for (uint32_t b = 0; b < bytes; ++b) row.push_back(static_cast<uint8_t>(SourceValue(code, x, r) >> (8 * b)));
    return row;
}

// 32-bit masks of 10 bits a channel; 16-bit masks 5-6-5.
const uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};
// In the order red, green, blue: red is bits 20 to 29, blue bits 0 to 9. The two highest bits
// belong to no channel.
const uint32_t kMasks10[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};

// Works out a pixel's colour from its source value. The first 16-bit pixel is 977: at 5-5-5, blue
// 17 widens to 140 and green 30 to 247. With the 5-6-5 masks the same green 30 is out of 63 and
// widens to 121. Red is 0 in both readings.
uint32_t ExpectedColour(const FormatCase& c, const Bytes& table, uint32_t x, uint32_t r) {
    const uint32_t v = SourceValue(c.code, x, r);
    switch (c.code) {
    case TVX_RAW_16BIT:
        if (c.masks) return Windows(Widen(v & 31, 31), Widen((v >> 5) & 63, 63), Widen(v >> 11, 31));
        // Bit 15 of a 5-5-5 pixel is masked off, since it belongs to no channel.
        return Windows(Widen(v & 31, 31), Widen((v >> 5) & 31, 31), Widen((v >> 10) & 31, 31));
    case TVX_RAW_24BIT: return Windows(v & 0xFF, (v >> 8) & 0xFF, v >> 16);
    case TVX_RAW_32BIT:
        if (c.masks) return Windows(Widen(v & 1023, 1023), Widen((v >> 10) & 1023, 1023), Widen((v >> 20) & 1023, 1023));
        return Windows(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    default: return EntryColour(&table[4 * v]);
    }
}

// Inserts each picture from raw data, then checks the page from several sides: header, palette
// size, delivered colour table and each pixel. 16-bit and 32-bit data must come out as 24-bit
// pages, and 4-bit data as a palette page that is delivered at 4 bits.
TEST(InsertPageFromMemory, EveryDataFormatByPixelPosition) {
    const FormatCase cases[] = {
        {"1 bit", TVX_RAW_1BIT, 2, false, true, 4, 1, 2},
        {"4 bits", TVX_RAW_4BIT, 11, false, false, 8, 4, 256},
        {"8 bits", TVX_RAW_8BIT, 23, false, true, 8, 8, 256},
        {"16 bits 5-5-5", TVX_RAW_16BIT, 0, false, false, 12, 24, 0},
        {"16 bits 5-6-5 masks", TVX_RAW_16BIT, 3, true, true, 16, 24, 0},
        {"24 bits", TVX_RAW_24BIT, 0, false, true, 20, 24, 0},
        {"32 bits", TVX_RAW_32BIT, 0, false, false, 20, 24, 0},
        {"32 bits 10-bit masks", TVX_RAW_32BIT, 3, true, true, 24, 24, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> rows;
        for (uint32_t r = 0; r < 3; ++r) rows.push_back(SourceRow(c.code, r));
        const Source source = Rows(rows, c.stride, c.bottomUp);
        const Bytes table = Table(c.masks ? 0 : c.colours);
        // The table argument has two uses: three channel masks for 16 and 32 bits, or colour
        // entries. Where neither applies it is null.
        const void* colours = c.masks ? static_cast<const void*>(c.code == TVX_RAW_16BIT ? kMasks565 : kMasks10)
                                      : (table.empty() ? nullptr : table.data());
        Image image;
        ASSERT_EQ(0, image.Insert(5, 3, c.code, c.colours, colours, source.top, source.stride));
        ASSERT_EQ(1, image.Pages());
        const Header header = HeaderOf(image, 0);
        EXPECT_EQ(c.expectedBits, header.bitCount);
        // The count of 3 given for masks must not turn up as a colour count of the page.
        EXPECT_EQ(c.masks ? 0u : c.colours, header.clrUsed);
        std::vector<uint32_t> palette(256);
        // Goes in as the room in the array and comes back as the palette's size.
        int32_t size = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(image.handle(), 0, palette.data(), &size));
        EXPECT_EQ(c.paletteSize, size);
        if (!c.masks && c.colours) {
            // Four bytes more than the table needs, to show a write past the colours in use.
            Bytes delivered(4 * c.colours + 4, 0xCD);
            EXPECT_EQ(0, TVX(TVX_GetPageData)(image.handle(), 0, nullptr, delivered.data(), nullptr, 4));
            EXPECT_EQ(table, Bytes(delivered.begin(), delivered.end() - 4)) << "entries as given, reserved bytes too";
            EXPECT_EQ(Bytes(4, 0xCD), Bytes(delivered.end() - 4, delivered.end()));
        }
        // Rows are compared in picture order whatever the storage order was, so a bottom-up case
        // read the wrong way round fails here.
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t x = 0; x < 5; ++x)
                EXPECT_EQ(ExpectedColour(c, table, x, r), image.Pixel(0, static_cast<int32_t>(x), static_cast<int32_t>(r)))
                    << "pixel " << x << ", " << r;
    }
}

TEST(InsertPageFromMemory, EightBitDataMakesAPalettePageWithItsColoursInUse) {
    const Bytes table = Table(2);
    const uint8_t pixels[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    Image image;
    // Two colours would fit a 1-bit page, but the data format decides: 8-bit data makes a palette
    // page.
    ASSERT_EQ(0, image.Insert(4, 2, TVX_RAW_8BIT, 2, table.data(), pixels, 4));
    const Header header = HeaderOf(image, 0);
    EXPECT_EQ(2u, header.clrUsed);
    EXPECT_EQ(4, header.bitCount) << "two colours in use: delivered at 4 bits";
    // With a null array the call is used to ask for the size alone.
    int32_t size = 0;
    EXPECT_EQ(0, TVX(TVX_GetPalette)(image.handle(), 0, nullptr, &size));
    EXPECT_EQ(256, size) << "a palette page";
    EXPECT_EQ(EntryColour(&table[4]), image.Pixel(0, 1, 0));
    EXPECT_EQ(EntryColour(&table[0]), image.Pixel(0, 2, 1));
}

// Tries one wrong argument at a time on an image that already has a page, and checks both the
// result code and that the page count stays at 1.
TEST(InsertPageFromMemory, RefusalsAddNoPage) {
    const Bytes table = Table(256);
    // Long enough for 257 entries, so the count itself is what must be refused and not a short
    // table.
    const Bytes big(4 * 257);
    std::vector<uint8_t> pixels(64, 0x11);
    const uint8_t* px = pixels.data();
    // Rows below address 0: the last stored row at a low address, many rows.
    const void* nearZero = reinterpret_cast<const void*>(static_cast<uintptr_t>(0x1000));
    struct Refusal {
        const char* what;
        int32_t width, height;
        uint32_t code, count;
        const void* table;
        const void* bits;
        int32_t stride;
        TVX_RESULT expected;
    };
    // The address and size cases must be refused before a pixel is read: px holds only 64 bytes.
    // Stepping back from 0x1000 by 4096 reaches 0 after one row and would then wrap, and the top
    // case wraps upwards in the same way. 40000 pixels of 3 bytes times 20000 rows are 2.4 billion
    // bytes, more than 2 GiB.
    const Refusal refusals[] = {
        {"code 0", 2, 2, 0, 0, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"code 9", 2, 2, 9, 0, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"code 0x80000005", 2, 2, 0x80000005u, 0, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"negative width", -2, 2, TVX_RAW_24BIT, 0, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"negative height", 2, -2, TVX_RAW_24BIT, 0, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"257 colours, 8 bits", 2, 2, TVX_RAW_8BIT, 257, big.data(), px, 4, TVX_INVALID_ARGUMENT},
        {"257 colours, 4 bits", 2, 2, TVX_RAW_4BIT, 257, big.data(), px, 4, TVX_INVALID_ARGUMENT},
        {"257 colours, run-length 8", 2, 2, TVX_RAW_RLE8, 257, big.data(), px, 0, TVX_INVALID_ARGUMENT},
        {"257 colours, run-length 4", 2, 2, TVX_RAW_RLE4, 257, big.data(), px, 0, TVX_INVALID_ARGUMENT},
        {"0xFFFFFFFF colours", 2, 2, TVX_RAW_8BIT, 0xFFFFFFFFu, big.data(), px, 4, TVX_INVALID_ARGUMENT},
        {"1 bit with 3 colours", 2, 2, TVX_RAW_1BIT, 3, table.data(), px, 4, TVX_INVALID_ARGUMENT},
        {"1 bit, no table", 2, 2, TVX_RAW_1BIT, 2, nullptr, px, 4, TVX_INVALID_ARGUMENT},
        {"4 bits, no table", 2, 2, TVX_RAW_4BIT, 16, nullptr, px, 4, TVX_INVALID_ARGUMENT},
        {"8 bits, no table", 2, 2, TVX_RAW_8BIT, 1, nullptr, px, 4, TVX_INVALID_ARGUMENT},
        {"run-length 4, no table", 2, 2, TVX_RAW_RLE4, 2, nullptr, px, 0, TVX_INVALID_ARGUMENT},
        {"run-length 8, no table", 2, 2, TVX_RAW_RLE8, 2, nullptr, px, 0, TVX_INVALID_ARGUMENT},
        {"16 bits, no masks", 2, 2, TVX_RAW_16BIT, 3, nullptr, px, 4, TVX_INVALID_ARGUMENT},
        {"32 bits, no masks", 2, 2, TVX_RAW_32BIT, 1, nullptr, px, 8, TVX_INVALID_ARGUMENT},
        {"no pixels", 2, 2, TVX_RAW_24BIT, 0, nullptr, nullptr, 8, TVX_INVALID_ARGUMENT},
        {"no run-length stream", 2, 2, TVX_RAW_RLE8, 0, nullptr, nullptr, 0, TVX_INVALID_ARGUMENT},
        {"rows below address 0", 4, 1000, TVX_RAW_24BIT, 0, nullptr, nearZero, -4096, TVX_INVALID_ARGUMENT},
        {"rows past the top of memory", 4, 1000, TVX_RAW_24BIT, 0, nullptr,
         reinterpret_cast<const void*>(~static_cast<uintptr_t>(0xFFF)), 4096, TVX_INVALID_ARGUMENT},
        {"24-bit rows over 2 GiB", 40000, 20000, TVX_RAW_24BIT, 0, nullptr, px, 120000, TVX_OUT_OF_MEMORY},
        {"1-bit rows over 2 GiB", 0x7FFFFFFF, 70, TVX_RAW_1BIT, 0, nullptr, px, 0, TVX_OUT_OF_MEMORY},
        {"width 0: no pixels", 0, 3, TVX_RAW_24BIT, 0, nullptr, px, 8, TVX_FAILED_GENERIC},
    };
    Image image;
    const uint8_t first[4] = {9, 8, 7, 0};
    // A known page to count from; its pixel is compared at the end to show that the refusals left
    // it alone.
    ASSERT_EQ(0, image.Insert(1, 1, TVX_RAW_24BIT, 0, nullptr, first, 4));
    for (const Refusal& r : refusals) {
        EXPECT_EQ(r.expected, image.Insert(r.width, r.height, r.code, r.count, r.table, r.bits, r.stride)) << r.what;
        EXPECT_EQ(1, image.Pages()) << r.what;
    }
    // With one page in the image, position 2 would leave a gap.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, image.Insert(1, 1, TVX_RAW_24BIT, 0, nullptr, first, 4, 2)) << "past the end";
    EXPECT_EQ(Windows(9, 8, 7), image.Pixel(0, 0, 0));
    EXPECT_EQ(1, image.Pages());
}

TEST(InsertPageFromMemory, WhatIsNotReadNeedNotBeThere) {
    Image image;
    const uint8_t pixel[4] = {1, 2, 3, 0};
    // A height of 0 makes a page, unlike the width of 0 that RefusalsAddNoPage expects to fail.
    EXPECT_EQ(0, image.Insert(3, 0, TVX_RAW_24BIT, 0, nullptr, nullptr, 0)) << "no rows, no pixels needed";
    EXPECT_EQ(0, TVX(TVX_GetPageHeight)(image.handle(), image.Last()));
    // A count without a table is accepted here because 24-bit pixels use neither entries nor
    // masks. With 16 or 32 bits the same pair is refused.
    EXPECT_EQ(0, image.Insert(1, 1, TVX_RAW_24BIT, 7, nullptr, pixel, 4)) << "24 bits read no table";
    EXPECT_EQ(0, image.Insert(1, 1, TVX_RAW_16BIT, 0, nullptr, pixel, 4)) << "no masks without a count";
    EXPECT_EQ(0, image.Insert(1, 1, TVX_RAW_8BIT, 0, nullptr, pixel, 4)) << "an indexed page without colours";
    EXPECT_EQ(0u, HeaderOf(image, image.Last()).clrUsed);
    // Three rows are read from the same 3 bytes, so the picture's last row must equal its first.
    EXPECT_EQ(0, image.Insert(1, 3, TVX_RAW_24BIT, 0, nullptr, pixel, 0)) << "stride 0 repeats the row";
    EXPECT_EQ(Windows(1, 2, 3), image.Pixel(image.Last(), 0, 2));
    EXPECT_EQ(0, image.Insert(1, 1, TVX_RAW_24BIT, 0, nullptr, pixel, 4, 0)) << "at the front";
    // Six inserts succeeded, the page without rows among them.
    EXPECT_EQ(6, image.Pages());
}

// ---------------------------------------------------------------------------
// Run-length streams

struct StreamCase {
    const char* what;
    uint32_t code;
    int32_t width, height;
    Bytes stream;  // decoded from a block of exactly these bytes
    std::vector<uint8_t> indexes;  // the page, row by row
};

// Each stream must be decoded without writing outside the page and without reading behind its last
// byte. Pixels that the stream doesn't reach are expected as index 0.
TEST(InsertPageFromMemory, RunLengthStreamsStayInsideThePage) {
    // A pair is a count and a value. A count of 0 starts an escape: 0 ends the line, 1 ends the
    // bitmap, 2 moves by the next two bytes right and down, and 3 or more copies that many pixels,
    // padded to an even number of bytes. In the first stream 2, 7 gives two pixels of 7, then 0, 3
    // copies 1, 2, 3 and skips a padding 0; two line ends leave row 1 empty, 9 opens row 2, and
    // the final 5, 5 lies behind the end.
    const StreamCase cases[] = {
        {"runs, absolute runs, end of line and end of bitmap", TVX_RAW_RLE8, 5, 3,
         {2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 0, 1, 9, 0, 1, 5, 5},
         {7, 7, 1, 2, 3, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
        {"a run past the row's end is cut there", TVX_RAW_RLE8, 4, 2,
         {3, 5, 200, 6, 0, 0, 2, 4, 0, 1},
         {5, 5, 5, 6, 4, 4, 0, 0}},
        {"an absolute run past the row's end", TVX_RAW_RLE8, 3, 2,
         {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 8, 0, 1},
         {1, 2, 3, 8, 0, 0}},
        {"a delta past the row's end and below the last row", TVX_RAW_RLE8, 4, 3,
         {1, 3, 0, 2, 9, 1, 2, 6, 0, 0, 0, 2, 1, 200, 1, 4},
         {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"more ends of line than rows: decoding stops at the height", TVX_RAW_RLE8, 2, 2,
         {1, 1, 0, 0, 1, 2, 0, 0, 0, 0, 2, 9, 0, 1},
         {1, 0, 2, 0}},
        {"the page filled without an end of bitmap", TVX_RAW_RLE8, 2, 2,
         {2, 3, 0, 0, 2, 4, 0, 0},
         {3, 3, 4, 4}},
        {"4-bit runs alternate their two pixels", TVX_RAW_RLE4, 5, 2,
         {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1},
         {1, 2, 1, 2, 1, 10, 11, 12, 0, 0}},
        {"4-bit runs and absolute runs cut at the row's end", TVX_RAW_RLE4, 3, 2,
         {7, 0x34, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 0},
         {3, 4, 3, 1, 2, 3}},
        {"4-bit delta and more ends of line than rows", TVX_RAW_RLE4, 3, 2,
         {0, 2, 2, 1, 1, 0x70, 0, 0, 0, 0, 3, 0x55, 0, 1},
         {0, 0, 0, 0, 0, 7}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes table = Table(16);
        const Bytes stream = c.stream;  // its own block: reading past it is caught by the sanitizer
        Image image;
        // The stride of -1 must not turn the picture over: the stream's first line is expected as
        // page row 0.
        ASSERT_EQ(0, image.Insert(c.width, c.height, c.code, 16, table.data(), stream.data(), -1));
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(EntryColour(&table[4 * c.indexes[static_cast<size_t>(y * c.width + x)]]), image.Pixel(0, x, y))
                    << x << ", " << y;
    }
}

// ---------------------------------------------------------------------------
// TVX_GetPageData

TEST(GetPageData, SixteenColoursOfWidthThreeAtAlignmentOne) {
    // Three pixels of 4 bits are 12 bits, so a row takes 2 bytes at alignment 1 with the last
    // half-byte zero. The index 0xF3 arrives as 3, and the two bytes behind the rows must stay
    // untouched.
    const Bytes table = Table(16);
    const uint8_t indexes[8] = {1, 2, 0xF3, 0, 4, 5, 6, 0};
    Image image;
    ASSERT_EQ(0, image.Insert(3, 2, TVX_RAW_8BIT, 16, table.data(), indexes, 4));
    Header header{};
    Bytes bits(6, 0xCD);
    ASSERT_EQ(0, TVX(TVX_GetPageData)(image.handle(), 0, &header, nullptr, bits.data(), 1));
    EXPECT_EQ(4, header.bitCount);
    EXPECT_EQ(16u, header.clrUsed);
    EXPECT_EQ((Bytes{0x12, 0x30, 0x45, 0x60, 0xCD, 0xCD}), bits) << "the low 4 bits of each index";
}

TEST(GetPageData, MonochromeWidthTenAtAlignmentsZeroAndOne) {
    const Bytes table = Table(2);
    // Rows 1011001110 and 0100110001, each with garbage after the tenth bit.
    const uint8_t rows[8] = {0xB3, 0xBF, 0, 0, 0x4C, 0x7F, 0, 0};
    Image image;
    ASSERT_EQ(0, image.Insert(10, 2, TVX_RAW_1BIT, 2, table.data(), rows, 4));
    // At alignment 0 the rows follow each other bit by bit: the second row starts at bit 10,
    // inside the second byte, and the bits past the width are dropped. At alignment 1 below, they
    // are delivered with the rest of their byte.
    Bytes stream(5, 0xCD);
    ASSERT_EQ(0, TVX(TVX_GetPageData)(image.handle(), 0, nullptr, nullptr, stream.data(), 0));
    // 1011001110 0100110001 0000: 20 bits in 3 bytes.
    EXPECT_EQ((Bytes{0xB3, 0x93, 0x10, 0xCD, 0xCD}), stream);
    Bytes rowsOut(5, 0xCD);
    ASSERT_EQ(0, TVX(TVX_GetPageData)(image.handle(), 0, nullptr, nullptr, rowsOut.data(), 1));
    EXPECT_EQ((Bytes{0xB3, 0xBF, 0x4C, 0x7F, 0xCD}), rowsOut) << "two bytes a row, as the page holds them";
}

// A page the test knows byte for byte, and how it is made.
struct KnownPage {
    const char* what;
    // What the page should hold, in the form that rawmodel::Deliver takes to compute the expected
    // output.
    rawmodel::PageRows rows;
    // Can't be copied, so the page makers fill a KnownPage in place through a reference, and the
    // tests keep them in plain arrays.
    Image image;
};

// A palette page of `colours` colours in use, made from 8-bit data. With
// anyIndex the pixels take every byte value, also past the colours (only
// their low 4 bits are delivered at 4 bits); otherwise they stay below.
void MakePalettePage(KnownPage& page, const char* what, uint32_t width, uint32_t height, uint32_t colours,
                     bool anyIndex) {
    page.what = what;
    // Rounds up to a multiple of 4: a width of 5 gives 8.
    const uint32_t stride = (width + 3) & ~3u;
    const Bytes table = Table(colours);
    Bytes source(stride * height, 0);
    page.rows.width = width;
    // From 1 to 16 colours in use are delivered at 4 bits; no colours or more than 16 at 8 bits.
    page.rows.bitCount = colours >= 1 && colours <= 16 ? 4 : 8;
    // At 8 bits a row goes out with the byte per pixel it came in with; at 4 bits two pixels are
    // packed into one byte.
    page.rows.ownDepth = page.rows.bitCount == 8;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(stride, 0);
        for (uint32_t x = 0; x < width; ++x) {
            // Takes the top byte of a multiplicative hash, so the content looks irregular yet is
            // the same on each run.
            const uint32_t value = (x * 37 + y * 101 + colours) * 2654435761u >> 24;
            // The test for 0 colours comes first, because the remainder would divide by zero.
            row[x] = static_cast<uint8_t>(anyIndex || colours == 0 ? value : value % colours);
        }
        std::memcpy(&source[y * stride], row.data(), stride);
        // The model gets the same padded row as the source, so both start from identical bytes.
        page.rows.rows.push_back(row);
    }
    // ASSERT needs a function returning void, which is why the page comes back through a
    // reference. It leaves only this function; the calling test goes on and fails at its own
    // checks.
    ASSERT_EQ(0, page.image.Insert(static_cast<int32_t>(width), static_cast<int32_t>(height), TVX_RAW_8BIT, colours,
                                   table.empty() ? nullptr : table.data(), source.data(), static_cast<int32_t>(stride)));
}

void MakeMonoPage(KnownPage& page, const char* what, uint32_t width, uint32_t height) {
    page.what = what;
    const uint32_t n = (width + 7) / 8, stride = (n + 3) & ~3u;
    const Bytes table = Table(2);
    Bytes source(stride * height, 0);
    page.rows.width = width;
    page.rows.bitCount = 1;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes row(stride, 0);
        // Fills whole bytes, so at a width of 10 the last 6 bits of a row are garbage that the
        // model and the library have to treat alike.
        for (uint32_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>((i * 89 + y * 13 + 7) * 2654435761u >> 24);
        std::memcpy(&source[y * stride], row.data(), stride);
        page.rows.rows.push_back(row);
    }
    ASSERT_EQ(0, page.image.Insert(static_cast<int32_t>(width), static_cast<int32_t>(height), TVX_RAW_1BIT, 2,
                                   table.data(), source.data(), static_cast<int32_t>(stride)));
}

void MakeRgbPage(KnownPage& page, const char* what, uint32_t width, uint32_t height, bool grey) {
    page.what = what;
    // Rows of 3 bytes a pixel rounded up to 4: a width of 5 gives 15 and so 16.
    const uint32_t stride = (3 * width + 3) & ~3u;
    Bytes source(stride * height, 0);
    page.rows.width = width;
    page.rows.bitCount = grey ? 8 : 24;
    for (uint32_t y = 0; y < height; ++y) {
        Bytes greyRow((width + 3) & ~3u, 0);
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &source[y * stride + 3 * x];
            for (uint32_t b = 0; b < 3; ++b) p[b] = static_cast<uint8_t>((x * 3 + b + y * 53) * 2654435761u >> 24);
            // The grey level expected from TVX_ToGrayscale. The weights add up to 1024, so the
            // shift by 10 keeps white at 255; pure red gives 306 * 255 >> 10 = 76. Byte 2 is red
            // and byte 0 blue, as in the source rows.
            greyRow[x] = static_cast<uint8_t>((306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10);
        }
        page.rows.rows.push_back(grey ? greyRow : Bytes(source.begin() + y * stride, source.begin() + (y + 1) * stride));
    }
    ASSERT_EQ(0, page.image.Insert(static_cast<int32_t>(width), static_cast<int32_t>(height), TVX_RAW_24BIT, 0, nullptr,
                                   source.data(), static_cast<int32_t>(stride)));
    // Grey pages are made by converting a 24-bit page in place, so the model's rows are the
    // computed levels and not the inserted bytes.
    if (grey) {
        ASSERT_EQ(0, TVX(TVX_ToGrayscale)(page.image.handle(), 0));
    }
}

// Compares the library's output with the model for each page at seven alignments, among them 0 for
// rows without any padding and 3, which is no power of two. The widths leave partial bytes in some
// pages and none in others.
TEST(GetPageData, EveryRowLayoutMatchesTheModel) {
    KnownPage pages[12];
    MakeMonoPage(pages[0], "1 bit, width 10", 10, 3);
    MakeMonoPage(pages[1], "1 bit, width 16", 16, 2);
    MakeMonoPage(pages[2], "1 bit, width 45", 45, 3);
    MakePalettePage(pages[3], "16 colours, width 3", 3, 2, 16, true);
    MakePalettePage(pages[4], "5 colours, width 8", 8, 3, 5, true);
    MakePalettePage(pages[5], "1 colour, width 37", 37, 3, 1, true);
    MakePalettePage(pages[6], "17 colours, width 5", 5, 3, 17, true);
    MakePalettePage(pages[7], "no colours in use, width 6: 8 bits", 6, 2, 0, true);
    MakeRgbPage(pages[8], "grey, width 4", 4, 2, true);
    MakeRgbPage(pages[9], "24 bits, width 5", 5, 2, false);
    MakeRgbPage(pages[10], "24 bits, width 4", 4, 3, false);
    MakeRgbPage(pages[11], "24 bits, 1 x 1", 1, 1, false);
    for (const KnownPage& page : pages) {
        const Header header = HeaderOf(page.image, 0);
        EXPECT_EQ(page.rows.bitCount, header.bitCount) << page.what;
        for (uint32_t alignment : {0u, 1u, 2u, 3u, 4u, 8u, 16u}) {
            size_t extent = 0;
            // This first call only measures how many bytes the layout takes; its output is
            // dropped. The second builds the expected bytes with 8 more behind them.
            rawmodel::Deliver(page.rows, alignment, false, 4096, 0, &extent);
            const Bytes expected = rawmodel::Deliver(page.rows, alignment, false, extent + 8, 0xCD);
            // Starts with the same 0xCD filler as the expected bytes, so a write behind the last
            // row breaks the comparison too.
            Bytes bits(extent + 8, 0xCD);
            ASSERT_EQ(0, TVX(TVX_GetPageData)(page.image.handle(), 0, nullptr, nullptr, bits.data(), alignment));
            EXPECT_EQ(expected, bits) << page.what << ", alignment " << alignment;
        }
    }
}

// Each of the three outputs may be left out by passing null, but at least one must be asked for. A
// request for the colour table alone fails on a page without one.
TEST(GetPageData, ResultRulesOfTheBuffers) {
    KnownPage mono, palette, grey, rgb;
    MakeMonoPage(mono, "1 bit", 9, 2);
    MakePalettePage(palette, "40 colours", 4, 2, 40, false);
    MakeRgbPage(grey, "grey", 4, 2, true);
    MakeRgbPage(rgb, "24 bits", 3, 2, false);
    struct Case {
        KnownPage* page;
        uint32_t colours;
        bool hasTable;
    } cases[] = {{&mono, 2, true}, {&palette, 40, true}, {&grey, 256, true}, {&rgb, 0, false}};
    for (const Case& c : cases) {
        const TVX_IMAGE image = c.page->image.handle();
        // Room for 256 entries and 4 bytes more, so a write behind a full grey table shows as
        // well.
        Bytes table(1028, 0xCD);
        const TVX_RESULT tableOnly = TVX(TVX_GetPageData)(image, 0, nullptr, table.data(), nullptr, 4);
        EXPECT_EQ(c.hasTable ? 0 : TVX_INVALID_ARGUMENT, tableOnly) << c.colours;
        // For the 24-bit page the loop starts at 0: a refused request must leave the buffer as it
        // was.
        for (size_t i = 4 * c.colours; i < table.size(); ++i) {
            ASSERT_EQ(0xCD, table[i]) << "only the colours in use, byte " << i;
        }
        if (c.hasTable) {
            std::vector<uint32_t> palette(256);
            int32_t size = 256;
            TVX(TVX_GetPalette)(image, 0, palette.data(), &size);
            for (uint32_t i = 0; i < c.colours; ++i) EXPECT_EQ(palette[i], EntryColour(&table[4 * i])) << i;
        }
        Header header;
        // Filled with a pattern, so that a field the library leaves out doesn't pass as a zero.
        std::memset(&header, 0xCD, sizeof header);
        ASSERT_EQ(0, TVX(TVX_GetPageData)(image, 0, &header, nullptr, nullptr, 4));
        EXPECT_EQ(40u, header.size);
        EXPECT_EQ(TVX(TVX_GetPageWidth)(image, 0), header.width);
        EXPECT_EQ(2, header.height) << "positive";
        EXPECT_EQ(1, header.planes);
        EXPECT_EQ(c.page->rows.bitCount, header.bitCount);
        EXPECT_EQ(0u, header.compression);
        EXPECT_EQ(c.colours, header.clrUsed);
        Bytes bits(64, 0xCD);
        EXPECT_EQ(0, TVX(TVX_GetPageData)(image, 0, nullptr, nullptr, bits.data(), 4)) << "pixels only";
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPageData)(image, 0, nullptr, nullptr, nullptr, 4));
    }
}

TEST(RawTransfer, ReportsNoProgress) {
    // Declared before the image and so destroyed after it: the callback's target outlives the
    // image that holds it.
    tvxtest::ProgressRecorder progress;
    Image image;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&progress)));
    const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(0, image.Insert(2, 1, TVX_RAW_24BIT, 0, nullptr, pixels, 8));
    // One row of two 24-bit pixels, 6 bytes rounded up to 8 at alignment 4.
    uint8_t out[8];
    ASSERT_EQ(0, TVX(TVX_GetPageData)(image.handle(), 0, nullptr, nullptr, out, 4));
    EXPECT_TRUE(progress.calls.empty());
}

// The clipboard's path: the page's header, colours and rows at alignment 4,
// the rows stored bottom-up as in a DIB, and inserted again from the last
// stored row with a negative stride.
TEST(RawTransfer, EveryFormatRoundTripsThroughBottomUpRows) {
    KnownPage pages[7];
    MakeMonoPage(pages[0], "1 bit", 21, 5);
    MakePalettePage(pages[1], "16 colours (4 bits)", 13, 4, 16, false);
    MakePalettePage(pages[2], "3 colours (4 bits)", 9, 3, 3, false);
    MakePalettePage(pages[3], "200 colours", 11, 4, 200, false);
    MakeRgbPage(pages[4], "grey", 8, 3, true);
    MakeRgbPage(pages[5], "24 bits", 7, 4, false);
    MakeRgbPage(pages[6], "24 bits, 1 x 1", 1, 1, false);
    for (const KnownPage& page : pages) {
        SCOPED_TRACE(page.what);
        const TVX_IMAGE image = page.image.handle();
        Header header{};
        // Full size for any page and zeroed, so the comparison of both tables further down also
        // covers the entries that aren't in use.
        Bytes table(1024);
        // On the 24-bit pages this succeeds although they have no colours, because the header is
        // asked for too; the table alone would be refused.
        ASSERT_EQ(0, TVX(TVX_GetPageData)(image, 0, &header, table.data(), nullptr, 4));
        // Rounds the bits of a row up to 32 and gives bytes: 13 pixels of 4 bits are 52 bits and
        // take 8 bytes, 7 pixels of 24 bits are 168 bits and take 24.
        const uint32_t rowSize = ((header.width * header.bitCount + 31) / 32) * 4;
        Bytes topDown(rowSize * header.height);
        ASSERT_EQ(0, TVX(TVX_GetPageData)(image, 0, nullptr, nullptr, topDown.data(), 4));
        Bytes bottomUp(topDown.size());
        for (int32_t r = 0; r < header.height; ++r)
            std::memcpy(&bottomUp[(header.height - 1 - r) * rowSize], &topDown[r * rowSize], rowSize);
        // The format follows from the delivered depth, so a grey page goes back in as 8-bit data
        // with its 256 grey levels as the table.
        const uint32_t code = header.bitCount == 1 ? TVX_RAW_1BIT
                              : header.bitCount == 4 ? TVX_RAW_4BIT
                              : header.bitCount == 8 ? TVX_RAW_8BIT
                                                     : TVX_RAW_24BIT;
        // The address is that of the last stored row, which is the picture's top, and the negative
        // stride walks back to the start of the buffer. Position -1 appends, so the copy is page 1
        // beside the original page 0.
        ASSERT_EQ(0, TVX(TVX_InsertPageFromMemory)(image, -1, header.width, header.height, code, header.clrUsed,
                                                   table.data(), &bottomUp[(header.height - 1) * rowSize],
                                                   -static_cast<int32_t>(rowSize)));
        Header again{};
        Bytes tableAgain(1024), rowsAgain(topDown.size());
        ASSERT_EQ(0, TVX(TVX_GetPageData)(image, 1, &again, tableAgain.data(), rowsAgain.data(), 4));
        // Compares the whole header byte for byte, so the copy must agree in the fields that no
        // other check looks at.
        EXPECT_EQ(0, std::memcmp(&header, &again, sizeof header));
        EXPECT_EQ(table, tableAgain);
        EXPECT_EQ(topDown, rowsAgain);
        for (int32_t y = 0; y < header.height; ++y) {
            for (int32_t x = 0; x < header.width; ++x) {
                // The last check goes through TVX_GetPixel, which doesn't depend on the delivery
                // code that the comparisons above use on both sides.
                ASSERT_EQ(page.image.Pixel(0, x, y), page.image.Pixel(1, x, y)) << x << ", " << y;
            }
        }
    }
}

}  // namespace
