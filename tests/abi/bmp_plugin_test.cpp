// The built-in BMP plug-in through the library's exported fmt_ functions:
// the format record, handles, reading every depth and header layout, the
// data offset rules, hostile headers, progress, the save check and writing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "bmp_host.h"
#include "byte_stream.h"
#include "fmt_prototypes.h"
#include "tvx_loader.h"

namespace {

using namespace tvxtest;

// Builds BMP files from recipes, decodes them through the plug-in's function table and checks
// pixels, colours, fields, flags and result codes; the last tests encode pages and read them back.
// IndexAt and ColourAt compute a pixel from its coordinates and serve both the stored rows and the
// check in ExpectPicture, so no expected pictures are kept. A LayoutCase goes through RecipeFor
// and BuildBmp to DecodeLikeHost. Tests that look at single calls create a handle over their own
// ByteStream, and there GetPageInfo has to succeed before DecodePage can.
constexpr std::int32_t kFailed = TVX_FMT_FAILED_GENERIC;
constexpr std::int32_t kBadFormat = TVX_FMT_BAD_FORMAT;
constexpr std::int32_t kBadPage = TVX_FMT_BAD_PAGE;
constexpr std::int32_t kBadInterface = TVX_FMT_BAD_INTERFACE;
constexpr std::int32_t kNotSupported = TVX_FMT_NOT_SUPPORTED;
constexpr std::int32_t kBadData = TVX_FMT_BAD_DATA;

FmtTable Plugin() { return TVXTEST_FMT_TABLE(TVX); }

// ---- A test picture in every depth -----------------------------------------

constexpr std::int32_t kWidth = 7;  // odd: every depth has row padding
constexpr std::int32_t kHeight = 3;

// The modulo keeps the index inside the palette of the depth: pixel (6, 2) gives 29, which becomes
// 13 at 4 bits and 1 at 1 bit. At 1 bit the picture is a checkerboard.
std::uint32_t IndexAt(int x, int y, int bitCount) { return static_cast<std::uint32_t>(x * 3 + y * 5 + 1) % (1u << bitCount); }

// The member order is the byte order of 24-bit pixels, and the brace initialisers below depend on
// it.
struct Bgr {
    std::uint8_t b, g, r;
};
// Each channel has its own formula, so exchanged channels show up as wrong values. Inside the 7 x
// 3 picture no sum passes 255: (6, 2) gives blue 244, green 172 and red 170.
Bgr ColourAt(int x, int y) {
    return Bgr{static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71),
                static_cast<std::uint8_t>(x * x + y * 3 + 128)};
}

// Scales 0..max to 0..255 and rounds to the nearest value by adding half the divisor. The plug-in
// has to round in the same way, since the comparison is exact: 3 of 31 gives (765 + 15) / 31 = 25,
// where repeating the top bits would give 24.
std::uint8_t Widen(std::uint32_t value, std::uint32_t max) { return static_cast<std::uint8_t>((value * 255 + max / 2) / max); }

// The stored form of a pixel, kept apart from the depth: Index covers 1, 4 and 8 bits, while the
// two 32-bit forms differ in the places of red and blue.
enum class Pixels { Index, Rgb555, Rgb565, Bgr24, Bgrx32, Xbgr32 };

// One stored row (without padding) of the picture.
std::vector<std::uint8_t> StoredRow(Pixels kind, int bitCount, int y) {
    std::vector<std::uint8_t> row;
    if (kind == Pixels::Index) {
        // Rounds up to whole bytes: 7 pixels at 4 bits are 28 bits, so (28 + 7) / 8 = 4 bytes. The
        // row has to start as zeros because the pixels are ORed into it.
        row.assign((kWidth * bitCount + 7) / 8, 0);
        for (int x = 0; x < kWidth; ++x) {
            int bit = x * bitCount;
            // The leftmost pixel takes the highest bits of a byte. At 4 bits pixel 0 is shifted by
            // 8 - 4 - 0 = 4 and pixel 1 by 8 - 4 - 4 = 0.
            row[bit / 8] |= static_cast<std::uint8_t>(IndexAt(x, y, bitCount) << (8 - bitCount - bit % 8));
        }
        return row;
    }
    for (int x = 0; x < kWidth; ++x) {
        Bgr c = ColourAt(x, y);
        std::uint32_t v;
        switch (kind) {
        case Pixels::Rgb555:
            // Keeps the top five bits of each channel, with red in bits 10 to 14, green in 5 to 9
            // and blue in 0 to 4; the low byte is stored first.
            v = ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
            row.push_back(static_cast<std::uint8_t>(v));
            row.push_back(static_cast<std::uint8_t>(v >> 8));
            break;
        case Pixels::Rgb565:
            // Green keeps six bits and red starts at bit 11, as the masks 0xF800, 0x07E0 and
            // 0x001F of the test cases say.
            v = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
            row.push_back(static_cast<std::uint8_t>(v));
            row.push_back(static_cast<std::uint8_t>(v >> 8));
            break;
        case Pixels::Bgr24: row.insert(row.end(), {c.b, c.g, c.r}); break;
        // The unused byte is not 0, so a reader that lets it into a colour fails the comparison.
        case Pixels::Bgrx32: row.insert(row.end(), {c.b, c.g, c.r, 0xA5}); break;
        case Pixels::Xbgr32: row.insert(row.end(), {c.r, c.g, c.b, 0x5A}); break;  // masks red 0xFF, green 0xFF00, blue 0xFF0000
        // Index rows have already returned above.
        default: break;
        }
    }
    return row;
}

// The colour a decoded pixel must have.
Bgr ExpectedColour(Pixels kind, int x, int y) {
    Bgr c = ColourAt(x, y);
    // Repeats the loss of the stored form: red 170 is stored as 170 >> 3 = 21 and must come back
    // as (21 * 255 + 15) / 31 = 173.
    if (kind == Pixels::Rgb555) return Bgr{Widen(c.b >> 3, 31), Widen(c.g >> 3, 31), Widen(c.r >> 3, 31)};
    if (kind == Pixels::Rgb565) return Bgr{Widen(c.b >> 3, 31), Widen(c.g >> 2, 63), Widen(c.r >> 3, 31)};
    // The 24-bit and 32-bit forms store whole bytes, so nothing is lost; the order of the bytes in
    // the file makes no difference to the decoded colour.
    return c;
}

// Run-length data: each row as runs of equal pixels, an end of line after
// each row and an end of bitmap at the end.
std::vector<std::uint8_t> RunLengthRows(int bitCount, bool topDown) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < kHeight; ++i) {
        // Rows are written in file order, so bottom-up data begins with y = 2.
        int y = topDown ? i : kHeight - 1 - i;
        for (int x = 0; x < kWidth;) {
            // A run can't be longer than the row, so its length fits the count byte. Neighbours in
            // this picture differ by 3, which makes the runs one pixel long at both 4 and 8 bits.
            int n = 1;
            while (x + n < kWidth && IndexAt(x + n, y, bitCount) == IndexAt(x, y, bitCount)) ++n;
            std::uint32_t v = IndexAt(x, y, bitCount);
            data.push_back(static_cast<std::uint8_t>(n));
            // The data byte of a 4-bit run holds two pixels that alternate, so a run of one colour
            // needs the index in both halves: 13 becomes 0xDD.
            data.push_back(static_cast<std::uint8_t>(bitCount == 4 ? (v << 4) | v : v));
            x += n;
        }
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return data;
}

// One file layout to build and check. The kind must be Index for run-length cases too: RecipeFor
// doesn't look at it there, but ExpectPicture does.
struct LayoutCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint16_t bitCount;
    std::uint32_t compression;
    Pixels kind;
    bool topDown;
    std::vector<std::uint32_t> masks;
};

BmpRecipe RecipeFor(const LayoutCase& c) {
    BmpRecipe recipe;
    recipe.headerSize = c.headerSize;
    recipe.width = kWidth;
    // A negative height marks a top-down file. The rows below are stored by the same flag; if the
    // two disagreed, the page would come out upside down.
    recipe.height = c.topDown ? -kHeight : kHeight;
    recipe.bitCount = c.bitCount;
    recipe.compression = c.compression;
    recipe.masks = c.masks;
    // The palette is full for its depth, 1 << bitCount entries. Core headers of 12 bytes have
    // three-byte colours, the longer ones four-byte colours.
    if (c.bitCount <= 8) recipe.palette = TestPalette(1 << c.bitCount, c.headerSize == 12 ? 3 : 4);
    if (c.compression == 1 || c.compression == 2) {
        recipe.pixels = RunLengthRows(c.bitCount, c.topDown);
    } else {
        std::vector<std::vector<std::uint8_t>> rows;
        // The rows are listed from the top whatever the layout; their order in the file is left to
        // StoreRows.
        for (int y = 0; y < kHeight; ++y) rows.push_back(StoredRow(c.kind, c.bitCount, y));
        recipe.pixels = StoreRows(rows, c.topDown);
    }
    return recipe;
}

// Checks rows counted from the top, whatever the order in the file. An ASSERT leaves only this
// function, so a caller's loop goes on with its next layout after a mismatch.
void ExpectPicture(const DecodedBmp& page, const LayoutCase& c) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* row = page.Row(static_cast<std::uint32_t>(y));
            if (c.kind == Pixels::Index) {
                // A 1-bit page keeps eight pixels in a byte, leftmost in the highest bit. A 4-bit
                // file decodes to one byte a pixel, so row[x] serves 4 and 8 bits alike.
                std::uint32_t index = c.bitCount == 1 ? (row[x / 8] >> (7 - x % 8)) & 1u : row[x];
                ASSERT_EQ(IndexAt(x, y, c.bitCount), index) << c.name << " at " << x << "," << y;
            } else {
                Bgr want = ExpectedColour(c.kind, x, y);
                // Decoded colour pages have three bytes a pixel, blue first, whatever depth or
                // masks the file had.
                ASSERT_EQ(want.b, row[3 * x]) << c.name << " blue at " << x << "," << y;
                ASSERT_EQ(want.g, row[3 * x + 1]) << c.name << " green at " << x << "," << y;
                ASSERT_EQ(want.r, row[3 * x + 2]) << c.name << " red at " << x << "," << y;
            }
        }
}

// ---- The format record and handles ------------------------------------------

TEST(BmpPlugin, DescribesOneBmpFormat) {
    FmtTable fmt = Plugin();
    EXPECT_EQ(0x100u, fmt.GetVersion());
    EXPECT_EQ(1u, fmt.GetFormatsCount());
    // Without a record to fill, the call returns the record's size, the same 36 that info.size has
    // to hold further down.
    EXPECT_EQ(36, fmt.GetFormatInfo(0, nullptr));
    TVX_FormatInfo info;
    // A known pattern shows whether a refused call wrote into the record; filled this way, the
    // size member reads 0x5C5C5C5C.
    std::memset(&info, 0x5C, sizeof info);
    EXPECT_EQ(kBadFormat, fmt.GetFormatInfo(1, nullptr));
    EXPECT_EQ(kBadFormat, fmt.GetFormatInfo(1, &info));
    EXPECT_EQ(kBadFormat, fmt.GetFormatInfo(-1, &info));
    EXPECT_EQ(0x5C5C5C5Cu, info.size) << "a refused call leaves the record alone";
    ASSERT_EQ(0, fmt.GetFormatInfo(0, &info));
    EXPECT_EQ(36u, info.size);
    EXPECT_EQ(0x424D5020u, info.id);
    EXPECT_STREQ("BMP Files", info.name);
    EXPECT_STREQ("*.bmp", info.extensions);
    EXPECT_EQ(0u, info.reserved);
    EXPECT_EQ(2, info.signatureSpan);
    EXPECT_EQ(-1, info.signatureLength);
    EXPECT_STREQ("BM", info.signature);
    EXPECT_EQ(0x33u, info.flags);
}

TEST(BmpPlugin, RefusesNullAndForeignHandles) {
    FmtTable fmt = Plugin();
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    // Memory that didn't come from CreateInterface. The vector owns it, so DestroyInterface has to
    // refuse it and not free it.
    std::vector<std::uint8_t> foreignBlock(256, 0);
    TVX_TextField records[4] = {};
    TVX_FieldList fields{0, records, 4, 0, 4};
    std::uint8_t bits[64] = {}, colours[1024] = {};
    // The flags start at 7 so that the 0 expected after DecodePage must have been written by that
    // call; the end of the loop sets 7 again for the second handle.
    std::uint32_t count = 0, flags = 7, flagWords[2] = {7, 7};
    std::int32_t format = 0;
    for (TVX_FormatInterface handle : {static_cast<TVX_FormatInterface>(nullptr),
                                       static_cast<TVX_FormatInterface>(foreignBlock.data())}) {
        fmt.SetFunctions(handle, &functions);  // does nothing
        EXPECT_EQ(kBadInterface, fmt.GetPagesCount(handle));
        EXPECT_EQ(kBadInterface, fmt.GetPageInfo(handle, 0, nullptr));
        EXPECT_EQ(kBadInterface, fmt.DecodePage(handle, 0, bits, colours, &count, &fields, &flags));
        EXPECT_EQ(0u, flags);
        EXPECT_EQ(kBadInterface, fmt.DecodeAllPages(handle, 2, nullptr, nullptr, nullptr, nullptr, flagWords));
        EXPECT_EQ(kBadInterface, fmt.VerifySaveFMT(handle, &fields, &format, &count, &flags));
        EXPECT_EQ(kBadInterface, fmt.EncodePage(handle, &fields, 1, 1, bits, colours, 0, 0));
        EXPECT_EQ(kBadInterface, fmt.InsertEncodePage(handle, 0, &fields, 1, 1, bits, colours, 0));
        EXPECT_EQ(kBadInterface, fmt.DeletePage(handle, 0));
        EXPECT_EQ(kBadInterface, fmt.MovePage(handle, 0, 1));
        EXPECT_EQ(kBadInterface, fmt.DestroyInterface(handle));
        flags = 7;
    }
    // Each of the three calls has one bad argument: format 1, format -1, or no stream functions.
    EXPECT_EQ(nullptr, fmt.CreateInterface(1, 1, &functions));
    EXPECT_EQ(nullptr, fmt.CreateInterface(-1, 1, &functions));
    EXPECT_EQ(nullptr, fmt.CreateInterface(0, 1, nullptr));
    // None of the refused calls may have written through the stream functions.
    EXPECT_TRUE(stream.bytes.empty());
}

TEST(BmpPlugin, ServesOnePageAndNoPageEditing) {
    FmtTable fmt = Plugin();
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt.CreateInterface(0, 1, &functions);
    ASSERT_NE(nullptr, bmp);
    // The stream is empty, so the count can't depend on what the file holds.
    EXPECT_EQ(1, fmt.GetPagesCount(bmp));
    std::uint32_t flagWords[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(kNotSupported, fmt.DecodeAllPages(bmp, 3, nullptr, nullptr, nullptr, nullptr, flagWords));
    // The OR is 0 only if each of the three words was cleared.
    EXPECT_EQ(0u, flagWords[0] | flagWords[1] | flagWords[2]);
    std::uint8_t bits[8] = {};
    EXPECT_EQ(kNotSupported, fmt.InsertEncodePage(bmp, 0, nullptr, 1, 1, bits, nullptr, 0));
    EXPECT_EQ(kNotSupported, fmt.DeletePage(bmp, 0));
    EXPECT_EQ(kNotSupported, fmt.MovePage(bmp, 0, 0));
    // Decoding without page information, or a page other than 0, fails but
    // still clears the flags first.
    std::uint32_t flags = 0xFFu, count = 0;
    // GetPageInfo hasn't been called on this handle, so there is no page description to decode by.
    // Page 1 below is refused for its number instead, with a code of its own.
    EXPECT_EQ(kBadData, fmt.DecodePage(bmp, 0, bits, nullptr, &count, nullptr, &flags));
    EXPECT_EQ(0u, flags);
    flags = 0xFFu;
    EXPECT_EQ(kBadPage, fmt.DecodePage(bmp, 1, bits, nullptr, &count, nullptr, &flags));
    EXPECT_EQ(0u, flags);
    TVX_PageInfo info;
    EXPECT_EQ(kBadPage, fmt.GetPageInfo(bmp, 1, &info));
    EXPECT_EQ(kBadPage, fmt.GetPageInfo(bmp, -1, &info));
    EXPECT_EQ(0, fmt.DestroyInterface(bmp));
}

// ---- Reading ----------------------------------------------------------------

TEST(BmpPluginDecode, EveryDepthCompressionAndHeaderLayout) {
    const std::vector<std::uint32_t> bgrMasks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    // Masks are listed red, green, blue. Red lies in the lowest byte here, which fits the
    // red-first bytes that StoredRow writes for Xbgr32.
    const std::vector<std::uint32_t> xbgrMasks = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0};
    const std::vector<std::uint32_t> masks565 = {0xF800u, 0x07E0u, 0x001Fu};
    // The columns follow LayoutCase. Compression 1 and 2 are run-length data at 8 and 4 bits, and
    // 3 stands for bit fields, the only cases that carry masks.
    const std::vector<LayoutCase> cases = {
        {"1-bit", 40, 1, 0, Pixels::Index, false, {}},
        {"1-bit top-down", 40, 1, 0, Pixels::Index, true, {}},
        {"4-bit", 40, 4, 0, Pixels::Index, false, {}},
        {"8-bit", 40, 8, 0, Pixels::Index, false, {}},
        {"8-bit top-down", 40, 8, 0, Pixels::Index, true, {}},
        {"16-bit 5-5-5", 40, 16, 0, Pixels::Rgb555, false, {}},
        {"16-bit 5-6-5 bit fields", 40, 16, 3, Pixels::Rgb565, false, masks565},
        {"24-bit", 40, 24, 0, Pixels::Bgr24, false, {}},
        {"24-bit top-down", 40, 24, 0, Pixels::Bgr24, true, {}},
        {"32-bit", 40, 32, 0, Pixels::Bgrx32, false, {}},
        {"32-bit top-down", 40, 32, 0, Pixels::Bgrx32, true, {}},
        {"32-bit bit fields", 40, 32, 3, Pixels::Bgrx32, false, bgrMasks},
        {"32-bit xBGR bit fields", 40, 32, 3, Pixels::Xbgr32, false, xbgrMasks},
        {"8-bit run-length", 40, 8, 1, Pixels::Index, false, {}},
        {"8-bit run-length top-down", 40, 8, 1, Pixels::Index, true, {}},
        {"4-bit run-length", 40, 4, 2, Pixels::Index, false, {}},
        {"OS/2 core 1-bit", 12, 1, 0, Pixels::Index, false, {}},
        {"OS/2 core 4-bit", 12, 4, 0, Pixels::Index, false, {}},
        {"OS/2 core 8-bit", 12, 8, 0, Pixels::Index, false, {}},
        {"OS/2 core 24-bit", 12, 24, 0, Pixels::Bgr24, false, {}},
        {"OS/2 2.x 16-byte 8-bit", 16, 8, 0, Pixels::Index, false, {}},
        {"OS/2 2.x 16-byte 24-bit", 16, 24, 0, Pixels::Bgr24, false, {}},
        {"OS/2 2.x 64-byte 4-bit", 64, 4, 0, Pixels::Index, false, {}},
        {"OS/2 2.x 64-byte 8-bit run-length", 64, 8, 1, Pixels::Index, false, {}},
        {"V2 52-byte 16-bit bit fields", 52, 16, 3, Pixels::Rgb565, false, masks565},
        {"V4 8-bit", 108, 8, 0, Pixels::Index, false, {}},
        {"V4 16-bit bit fields", 108, 16, 3, Pixels::Rgb565, false, masks565},
        {"V5 8-bit top-down", 124, 8, 0, Pixels::Index, true, {}},
        {"V5 1-bit", 124, 1, 0, Pixels::Index, false, {}},
        {"V5 32-bit xBGR bit fields", 124, 32, 3, Pixels::Xbgr32, false, xbgrMasks},
        {"V5 24-bit", 124, 24, 0, Pixels::Bgr24, false, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedBmp page;
        DecodeLikeHost(Plugin(), BuildBmp(RecipeFor(c)), page);
        ASSERT_EQ(0, page.result);
        EXPECT_EQ(static_cast<std::uint32_t>(kWidth), page.info.width);
        EXPECT_EQ(static_cast<std::uint32_t>(kHeight), page.info.height);
        // 4-bit files have no page format of their own and are delivered as TVX_PALETTE8; 16-bit
        // and 32-bit files become TVX_RGB24.
        const std::uint32_t format = c.bitCount >= 16 ? TVX_RGB24 : c.bitCount == 1 ? TVX_MONO1 : TVX_PALETTE8;
        EXPECT_EQ(format, page.info.pixelFormat);
        std::uint32_t bpp = 0, comp = 0;
        EXPECT_TRUE(page.Field(TVX_TAG_BPP, bpp));
        EXPECT_EQ(c.bitCount, bpp);
        const bool runLength = c.compression == 1 || c.compression == 2;
        // The compression field belongs to run-length pages alone, so for the other layouts Field
        // has to return false.
        EXPECT_EQ(runLength, page.Field(TVX_TAG_COMP, comp));
        if (runLength) {
            // The field doesn't repeat the compression number of the header: 1 is reported as 8
            // and 2 as 7.
            EXPECT_EQ(c.compression == 1 ? 8u : 7u, comp);
        }
        // Only run-length data stored bottom-up needs the host to flip it.
        EXPECT_EQ(runLength && !c.topDown ? TVX_FIX_FLIP_ROWS : 0u, page.flags);
        if (c.bitCount <= 8) {
            ASSERT_EQ(1u << c.bitCount, page.colourCount);
            // The page's table has four bytes an entry even when the file had three, so the
            // expected palette is built without regard to the header size.
            std::vector<std::uint8_t> palette = TestPalette(1 << c.bitCount);
            EXPECT_EQ(0, std::memcmp(palette.data(), page.colours, palette.size()));
        } else {
            EXPECT_EQ(0u, page.colourCount);
        }
        ExpectPicture(page, c);
    }
}

TEST(BmpPluginDecode, ColourTables) {
    FmtTable fmt = Plugin();
    // Core-header colours are three bytes each; the entries' fourth byte is
    // the host's.
    LayoutCase os2{"OS/2 core 8-bit", 12, 8, 0, Pixels::Index, false, {}};
    ByteStream stream(BuildBmp(RecipeFor(os2)));
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt.CreateInterface(0, 1, &functions);
    TVX_PageInfo info;
    ASSERT_EQ(0, fmt.GetPageInfo(bmp, 0, &info));
    // DecodePage writes into the caller's memory, so the size has to be worked out from the page
    // description first.
    std::vector<std::uint8_t> bits(PageStride(info.pixelFormat, info.width) * info.height + 4);
    std::uint8_t colours[1024];
    // A marker for the bytes that the decoder has to leave alone; the loop below looks for it in
    // the fourth byte of each entry.
    std::memset(colours, 0xEE, sizeof colours);
    std::uint32_t count = 0, flags = 0;
    // The field list is null, which must not keep the page from decoding.
    ASSERT_EQ(0, fmt.DecodePage(bmp, 0, bits.data(), colours, &count, nullptr, &flags));
    EXPECT_EQ(256u, count);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(i, colours[4 * i]);
        EXPECT_EQ(255 - i, colours[4 * i + 1]);
        // The third byte wraps: entry 100 holds 100, 155 and 300 & 255 = 44.
        EXPECT_EQ((3 * i) & 255, colours[4 * i + 2]);
        EXPECT_EQ(0xEE, colours[4 * i + 3]);
    }
    fmt.DestroyInterface(bmp);

    // The count comes from colours used, capped at the page's 256 entries;
    // 16 bits and more have no colour table whatever the header says.
    const struct {
        std::uint16_t bitCount;
        // With 0 here the depth decides the count: 4 bits give 16 colours and 1 bit gives 2.
        std::uint32_t coloursUsed;
        std::uint32_t expected;
    } counts[] = {{8, 0, 256}, {8, 3, 3}, {8, 300, 256}, {8, 0xFFFFFFFFu, 256}, {4, 0, 16}, {1, 0, 2},
                  {1, 1, 1},   {24, 256, 0}, {16, 12, 0}};
    for (const auto& c : counts) {
        BmpRecipe recipe;
        recipe.width = 2;
        recipe.height = 1;
        recipe.bitCount = c.bitCount;
        recipe.coloursUsed = c.coloursUsed;
        // Stores as many entries as the page will have, so the header that claims 300 is followed
        // by 256. For depths without a colour table the claimed entries are stored all the same,
        // and the reader has to step over them.
        recipe.palette = TestPalette(c.expected ? static_cast<int>(c.expected) : static_cast<int>(c.coloursUsed > 256 ? 0 : c.coloursUsed));
        // Eight bytes are enough for the deepest case: a row of 2 pixels at 24 bits takes 6 bytes
        // and is padded to 8.
        recipe.pixels.assign(8, 0);
        DecodedBmp page;
        DecodeLikeHost(fmt, BuildBmp(recipe), page);
        ASSERT_EQ(0, page.result) << c.bitCount << " bits, " << c.coloursUsed << " used";
        EXPECT_EQ(c.expected, page.colourCount) << c.bitCount << " bits, " << c.coloursUsed << " used";
    }
}

TEST(BmpPluginDecode, FieldsGoIntoTheHostsList) {
    FmtTable fmt = Plugin();
    // A run-length file is used because it yields both fields, 'BPP ' and 'COMP'.
    LayoutCase rle{"8-bit run-length", 40, 8, 1, Pixels::Index, false, {}};
    ByteStream stream(BuildBmp(RecipeFor(rle)));
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt.CreateInterface(0, 1, &functions);
    TVX_PageInfo info;
    ASSERT_EQ(0, fmt.GetPageInfo(bmp, 0, &info));
    std::vector<std::uint8_t> bits(PageStride(info.pixelFormat, info.width) * info.height + 4);
    std::uint8_t colours[1024];
    std::uint32_t count = 0, flags = 0;
    // A text record with the 'BPP ' tag is not the plug-in's to change; an
    // integer 'COMP' record is updated in place; nothing else is added.
    static char text[] = "eight";
    TVX_TextField records[4] = {
        {TVX_TAG_BPP, TVX_FIELD_TEXT, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)), 0},
        {TVX_TAG_COMP, TVX_FIELD_INTEGER, 99, 0},
    };
    // The array has room for four records and two are in use. An appended record would fit, so a
    // count that stays at 2 is not due to a lack of space.
    TVX_FieldList fields{0, records, 4, 2, 4};
    ASSERT_EQ(0, fmt.DecodePage(bmp, 0, bits.data(), colours, &count, &fields, &flags));
    EXPECT_EQ(2, fields.count);
    EXPECT_EQ(TVX_FIELD_TEXT, records[0].type);
    // The value has 32 bits, so both sides go through the same cast; the point is only that the
    // decoder left it unchanged.
    EXPECT_EQ(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)), records[0].value);
    EXPECT_EQ(8u, records[1].value);
    // The list must still point at the caller's own array, not at a replacement.
    EXPECT_EQ(records, fields.records);
    // A list without those tags gets them appended.
    TVX_TextField fresh[4] = {{TVX_TAG_DPIX, TVX_FIELD_INTEGER, 300, 0}};
    // One record is in use, so 'BPP ' has to land in slot 1 and 'COMP' in slot 2, in that order.
    TVX_FieldList more{0, fresh, 4, 1, 4};
    // The handle keeps its page description, so a second decode needs no new GetPageInfo.
    ASSERT_EQ(0, fmt.DecodePage(bmp, 0, bits.data(), colours, &count, &more, &flags));
    ASSERT_EQ(3, more.count);
    EXPECT_EQ(300u, fresh[0].value);
    EXPECT_EQ(TVX_TAG_BPP, fresh[1].tag);
    EXPECT_EQ(TVX_FIELD_INTEGER, fresh[1].type);
    EXPECT_EQ(8u, fresh[1].value);
    EXPECT_EQ(TVX_TAG_COMP, fresh[2].tag);
    EXPECT_EQ(8u, fresh[2].value);
    fmt.DestroyInterface(bmp);
}

// The rules that find the pixel data, and headers whose sizes lie.
TEST(BmpPluginDecode, DataOffsetAndSizeRules) {
    const struct {
        const char* name;
        std::int64_t dataOffset;  // -1: the true offset
        std::int64_t fileSize;    // -1: the true size
        // Stays 0 in the cases without a usable offset: there the data has to follow the tables
        // directly for the fallback to find it.
        std::size_t gap;
        bool noPixels;  // the stream ends where the pixel data would start
        std::int32_t result;
    } cases[] = {
        {"true values", -1, -1, 0, false, 0},
        {"garbage above the offset's lower 16 bits", 0x7A5B0000, -1, 40, false, 0},
        {"offset past a gap", -1, -1, 40, false, 0},
        {"no usable offset: data from where the tables end", 0xFFFFFFF0, -1, 0, false, 0},
        {"offset 0: data from the current position", 0, -1, 0, false, 0},
        // A file size beyond the stream, or one that leaves nothing after
        // the offset, gives way to the stream's real length.
        {"file size claims 2 GiB", -1, 0x7FFFFFF0, 0, false, 0},
        {"file size claims 4 GiB", -1, 0xFFFFFFFF, 0, false, 0},
        {"file size 20, before the offset", -1, 20, 0, false, 0},
        {"file size 0", -1, 0, 0, false, 0},
        {"offset past the stream's end, file size beyond it", 0x00F00000, 0x7FFFFFF0, 0, false, 0},
        {"garbage offset and file size 26", 0x7A5B0000, 26, 40, false, 0},
        {"no pixel bytes: nothing left by any rule", -1, -1, 0, true, kBadData},
        {"no pixel bytes, file size claims more", -1, 0x7FFFFFF0, 0, true, kBadData},
    };
    const LayoutCase layouts[] = {
        {"24-bit", 40, 24, 0, Pixels::Bgr24, false, {}},
        {"16-bit", 40, 16, 0, Pixels::Rgb555, false, {}},
        {"8-bit run-length", 40, 8, 1, Pixels::Index, false, {}},
    };
    for (const LayoutCase& layout : layouts)
        for (const auto& t : cases) {
            SCOPED_TRACE(std::string(layout.name) + ", " + t.name);
            BmpRecipe recipe = RecipeFor(layout);
            recipe.gap = t.gap;
            // The header keeps its width and height, so the file describes a picture that it
            // doesn't hold.
            if (t.noPixels) recipe.pixels.clear();
            std::vector<std::uint8_t> file = BuildBmp(recipe);
            // Read before either field is overwritten, while the file still holds the builder's
            // offset.
            const std::uint32_t trueOffset = GetU32(file, 10);
            // The value in the table only marks the case. The true offset is added so that the
            // lower 16 bits stay right: an offset of 94 is stored as 0x7A5B005E.
            if (t.dataOffset == 0x7A5B0000) PutU32(file, 10, 0x7A5B0000u + trueOffset);
            else if (t.dataOffset >= 0) PutU32(file, 10, static_cast<std::uint32_t>(t.dataOffset));
            if (t.fileSize >= 0) PutU32(file, 2, static_cast<std::uint32_t>(t.fileSize));
            DecodedBmp page;
            DecodeLikeHost(Plugin(), file, page);
            ASSERT_EQ(t.result, page.result);
            // A result of 0 isn't enough, since a wrong starting point would still decode, but to
            // shifted pixels.
            if (t.result == 0) ExpectPicture(page, layout);
        }
}

// A file size that lies inside the pixel data is still believed: the page
// is the one decoded from the file cut there.
TEST(BmpPluginDecode, AFileSizeInsideThePixelsBoundsTheData) {
    const LayoutCase layouts[] = {
        {"24-bit", 40, 24, 0, Pixels::Bgr24, false, {}},
        {"8-bit run-length", 40, 8, 1, Pixels::Index, false, {}},
    };
    for (const LayoutCase& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<std::uint8_t> whole = BuildBmp(RecipeFor(layout));
        // Ends the data 7 bytes into the pixels. For 24 bits that is two pixels and one byte of
        // the bottom row, for run-length data three pairs and a lone count.
        const std::size_t size = GetU32(whole, 10) + 7;
        std::vector<std::uint8_t> claimed = whole, cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        PutU32(claimed, 2, static_cast<std::uint32_t>(size));
        // Both files now claim the same size, but only this one really ends there. Equal pages
        // therefore show that bytes past the claimed size have no influence.
        PutU32(cut, 2, static_cast<std::uint32_t>(size));
        DecodedBmp fromClaim, fromCut, full;
        DecodeLikeHost(Plugin(), claimed, fromClaim);
        DecodeLikeHost(Plugin(), cut, fromCut);
        DecodeLikeHost(Plugin(), whole, full);
        ASSERT_EQ(0, fromClaim.result);
        ASSERT_EQ(0, fromCut.result);
        ASSERT_EQ(0, full.result);
        EXPECT_EQ(fromCut.bits, fromClaim.bits);
        // Shows that the cut removes part of the picture; without that the equality above could
        // hold for any reading of the field.
        EXPECT_NE(full.bits, fromClaim.bits);
    }
}

TEST(BmpPluginDecode, HostileHeadersAreRefusedWithAClearResult) {
    // The bad files start from one plain 4 x 2 picture and change only what their name says, so a
    // refusal can be put down to that change.
    auto file = [](auto change) {
        BmpRecipe recipe;
        recipe.width = 4;
        recipe.height = 2;
        recipe.bitCount = 24;
        // Two rows of 4 x 3 = 12 bytes, which need no padding.
        recipe.pixels.assign(24, 0x11);
        change(recipe);
        return BuildBmp(recipe);
    };
    const std::vector<std::uint8_t> plain = file([](BmpRecipe&) {});
    // Takes the bytes by value, so shortening them leaves the shared plain file as it was.
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Overwrites only the size field at offset 14; the bytes after it remain those of a 40-byte
    // header.
    auto headerSize = [&](std::uint32_t size) {
        std::vector<std::uint8_t> bytes = plain;
        PutU32(bytes, 14, size);
        return bytes;
    };
    // The cases cover sizes, dimensions, depths and pairs of depth and compression that don't go
    // together. A height of -2^31 is among them because its positive counterpart doesn't fit 32
    // bits.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // kFailed is expected where the stream ends inside the headers, kBadData where the headers
        // can be read but hold refused values. The V5 file is cut at 60, inside the masks that lie
        // at 54 to 65.
        std::int32_t pageInfo;
    } cases[] = {
        {"empty stream", {}, kFailed},
        {"file header cut short", cut(plain, 10), kFailed},
        {"info header cut inside its size", cut(plain, 16), kFailed},
        {"40-byte header cut short", cut(plain, 40), kFailed},
        {"header size 0", headerSize(0), kBadData},
        {"header size 11", headerSize(11), kBadData},
        {"header size 13", headerSize(13), kBadData},
        {"header size 4 GiB", headerSize(0xFFFFFFF0u), kBadData},
        {"width 0", file([](BmpRecipe& s) { s.width = 0; }), kBadData},
        {"negative width", file([](BmpRecipe& s) { s.width = -4; }), kBadData},
        {"height 0", file([](BmpRecipe& s) { s.height = 0; }), kBadData},
        {"height -2^31", file([](BmpRecipe& s) { s.height = INT32_MIN; }), kBadData},
        {"2 bits per pixel", file([](BmpRecipe& s) { s.bitCount = 2; }), kBadData},
        {"0 bits per pixel", file([](BmpRecipe& s) { s.bitCount = 0; }), kBadData},
        {"64 bits per pixel", file([](BmpRecipe& s) { s.bitCount = 64; }), kBadData},
        {"JPEG compression", file([](BmpRecipe& s) { s.compression = 4; }), kBadData},
        {"alpha bit fields", file([](BmpRecipe& s) { s.compression = 6; }), kBadData},
        {"run-length 8 at 4 bits", file([](BmpRecipe& s) { s.bitCount = 4; s.compression = 1; }), kBadData},
        {"run-length 4 at 8 bits", file([](BmpRecipe& s) { s.bitCount = 8; s.compression = 2; }), kBadData},
        {"bit fields at 24 bits", file([](BmpRecipe& s) { s.compression = 3; s.masks = {1, 2, 4}; }), kBadData},
        {"bit fields in a 24-byte header, which has no masks",
         file([](BmpRecipe& s) { s.headerSize = 24; s.bitCount = 16; s.compression = 3; }), kBadData},
        {"V5 header cut inside its masks",
         cut(file([](BmpRecipe& s) { s.headerSize = 124; s.bitCount = 16; s.compression = 3; s.masks = {0xF800, 0x7E0, 0x1F}; }), 60),
         kFailed},
    };
    FmtTable fmt = Plugin();
    for (const auto& c : cases) {
        ByteStream stream(c.bytes);
        TVX_StreamFunctions functions = stream.Functions();
        TVX_FormatInterface bmp = fmt.CreateInterface(0, 1, &functions);
        ASSERT_NE(nullptr, bmp);
        TVX_PageInfo info{};
        EXPECT_EQ(c.pageInfo, fmt.GetPageInfo(bmp, 0, &info)) << c.name;
        // Decoding after a refused header fails too, without touching the buffer.
        std::uint8_t bits[64];
        std::memset(bits, 0x77, sizeof bits);
        std::uint32_t count = 0, flags = 1;
        // Any failure code will do here: the page description was refused, so there is nothing to
        // decode by.
        EXPECT_TRUE(TVX_FMT_FAILED(fmt.DecodePage(bmp, 0, bits, nullptr, &count, nullptr, &flags))) << c.name;
        EXPECT_EQ(0x77, bits[0]) << c.name;
        fmt.DestroyInterface(bmp);
    }
}

// A page whose pixels (stride x height) would take more than 64 MiB and
// more than 256 bytes for each byte of the stream is refused at its
// description; at or inside either bound it is described.
TEST(BmpPluginDecode, PagesFarLargerThanTheStreamAreRefused) {
    constexpr std::size_t kBound = 64u << 20;
    // 67108864 / 4096 = 16384 rows fill the bound exactly, which is still accepted; one row more
    // passes it.
    const std::int32_t rows8 = static_cast<std::int32_t>(kBound / 4096);  // 4096-byte rows
    // Rows of 4096 x 3 bytes don't divide the bound evenly. 5461 of them stay below it, so the
    // added one, 5462 in all, is the first count beyond.
    const std::int32_t rows24 = static_cast<std::int32_t>(kBound / 12288) + 1;  // 12288-byte rows
    // The stream lengths at which the page is exactly 256 times as large: 16 x 16385 = 262160 and
    // 48 x 5462 = 262176 bytes. Both divisions leave no remainder, so a stream one byte shorter is
    // already over the limit.
    const std::size_t fills8 = (4096u * (rows8 + 1)) / 256, fills24 = (12288u * rows24) / 256;
    // The sizes have to be multiplied in 64 bits. In the core-header case 65535 pixels at 24 bits
    // make rows of 196608 bytes, and 65535 such rows come to about 12.9 billion bytes.
    const struct {
        const char* name;
        std::uint32_t headerSize;
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::int32_t width, height;
        // The length of the whole stream, headers included; the built file is filled up with zeros
        // to reach it.
        std::size_t streamBytes;
        std::int32_t result;
    } cases[] = {
        {"8-bit, exactly 64 MiB, tiny stream", 40, 8, 0, 4096, rows8, 100, 0},
        {"8-bit, a row more", 40, 8, 0, 4096, rows8 + 1, 100, kBadData},
        {"8-bit, a row more, stream at 1/256", 40, 8, 0, 4096, rows8 + 1, fills8, 0},
        {"8-bit, a row more, stream a byte short", 40, 8, 0, 4096, rows8 + 1, fills8 - 1, kBadData},
        {"run-length 8, exactly 64 MiB", 40, 8, 1, 4096, rows8, 100, 0},
        {"run-length 8, a row more", 40, 8, 1, 4096, rows8 + 1, 100, kBadData},
        {"run-length 8, a row more, stream at 1/256", 40, 8, 1, 4096, rows8 + 1, fills8, 0},
        {"run-length 8, a row more, stream a byte short", 40, 8, 1, 4096, rows8 + 1, fills8 - 1, kBadData},
        {"run-length 4 (one page byte a pixel), stream at 1/256", 40, 4, 2, 4096, rows8 + 1, fills8, 0},
        {"run-length 4, stream a byte short", 40, 4, 2, 4096, rows8 + 1, fills8 - 1, kBadData},
        {"24-bit top-down, stream at 1/256", 40, 24, 0, 4096, -rows24, fills24, 0},
        {"24-bit top-down, stream a byte short", 40, 24, 0, 4096, -rows24, fills24 - 1, kBadData},
        {"1-bit, 2^31 - 1 pixels wide", 40, 1, 0, 0x7FFFFFFF, 2, 100, kBadData},
        {"OS/2 core header, 65535 x 65535 at 24 bits", 12, 24, 0, 65535, 65535, 100, kBadData},
        // The fuzz finding: 3 x 134,217,730 at 16 bits with bit fields, 75 bytes.
        {"16-bit bit fields, 3 x 134217730", 52, 16, 3, 3, 134217730, 75, kBadData},
    };
    FmtTable fmt = Plugin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpRecipe recipe;
        recipe.headerSize = c.headerSize;
        recipe.bitCount = c.bitCount;
        recipe.compression = c.compression;
        recipe.width = c.width;
        recipe.height = c.height;
        if (c.compression == 3) recipe.masks = {0x7C00, 0x3E0, 0x1F};
        std::vector<std::uint8_t> file = BuildBmp(recipe);
        // The resize below may only lengthen the file. A file that was longer already would be
        // cut, and the case would then test a short header.
        ASSERT_LE(file.size(), c.streamBytes);
        file.resize(c.streamBytes, 0);
        ByteStream stream(file);
        TVX_StreamFunctions functions = stream.Functions();
        TVX_FormatInterface bmp = fmt.CreateInterface(0, 1, &functions);
        ASSERT_NE(nullptr, bmp);
        TVX_PageInfo info{};
        // Only the description is asked for, so the test doesn't have to provide memory for pages
        // of 64 MiB.
        EXPECT_EQ(c.result, fmt.GetPageInfo(bmp, 0, &info));
        if (c.result == 0) {
            EXPECT_EQ(static_cast<std::uint32_t>(c.width), info.width);
            // The page reports a positive height for top-down files too.
            EXPECT_EQ(static_cast<std::uint32_t>(c.height < 0 ? -c.height : c.height), info.height);
        }
        fmt.DestroyInterface(bmp);
    }
}

TEST(BmpPluginDecode, MissingPixelBytesDecodeAsZeros) {
    // A 16-byte header leaves a 1 x 1 file shorter than the 54 bytes the
    // reader asks for: it still decodes.
    BmpRecipe tiny;
    // The file has 14 + 16 + 4 = 34 bytes.
    tiny.headerSize = 16;
    tiny.bitCount = 24;
    // One pixel of three bytes and one byte of padding.
    tiny.pixels = {1, 2, 3, 0};
    DecodedBmp page;
    DecodeLikeHost(Plugin(), BuildBmp(tiny), page);
    ASSERT_EQ(0, page.result);
    EXPECT_EQ(0, std::memcmp(page.Row(0), "\x01\x02\x03", 3));

    // Cut files: every byte present lands where it belongs, the rest is zero.
    const LayoutCase layouts[] = {
        {"24-bit", 40, 24, 0, Pixels::Bgr24, false, {}},
        {"24-bit top-down", 40, 24, 0, Pixels::Bgr24, true, {}},
        {"32-bit", 40, 32, 0, Pixels::Bgrx32, false, {}},
        {"16-bit", 40, 16, 0, Pixels::Rgb555, false, {}},
        {"4-bit", 40, 4, 0, Pixels::Index, false, {}},
        {"8-bit run-length", 40, 8, 1, Pixels::Index, false, {}},
    };
    for (const LayoutCase& c : layouts) {
        BmpRecipe recipe = RecipeFor(c);
        const std::size_t full = recipe.pixels.size();
        // Lengths of 1 and 5 bytes cut a pixel or a run in two, except at 4 bits, where a byte
        // holds whole pixels; full - 1 lacks just the last byte.
        for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{5}, full / 2, full - 1}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(keep) + " pixel bytes");
            std::vector<std::uint8_t> whole = BuildBmp(recipe);
            DecodedBmp complete;
            DecodeLikeHost(Plugin(), whole, complete);
            // The pixels are the last thing in the file, so taking full - keep bytes off the end
            // leaves the headers and the palette whole. The size field still claims the full
            // length.
            std::vector<std::uint8_t> bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(full - keep));
            DecodedBmp partial;
            DecodeLikeHost(Plugin(), bytes, partial);
            // A file that ends where its pixel data would start holds no data at all.
            if (keep == 0) {
                EXPECT_EQ(kBadData, partial.result);
                continue;
            }
            ASSERT_EQ(0, partial.result);
            // Decoding the complete file with the missing bytes zeroed gives the same page.
            std::vector<std::uint8_t> zeroed = whole;
            // Writes zeros where the cut file has nothing. In run-length data a pair of zeros is
            // an end of line, so missing pairs leave their pixels at 0 as well.
            std::fill(zeroed.end() - static_cast<std::ptrdiff_t>(full - keep), zeroed.end(), 0);
            DecodedBmp expected;
            DecodeLikeHost(Plugin(), zeroed, expected);
            ASSERT_EQ(0, expected.result);
            // Compares pixel bytes and leaves out the row padding: 21 bytes for colour pages, 7
            // for pages with one index a byte.
            const std::uint32_t rowBytes = c.bitCount >= 16 ? 3 * kWidth : c.bitCount == 1 ? 1 : kWidth;
            for (std::uint32_t y = 0; y < partial.info.height; ++y)
                ASSERT_EQ(0, std::memcmp(expected.Row(y), partial.Row(y), rowBytes)) << "row " << y;
        }
    }
}

// Run-length streams far longer than the pieces the reader takes at a time,
// made of absolute runs that the piece boundaries cut anywhere.
TEST(BmpPluginDecode, LongRunLengthStreams) {
    for (std::uint16_t bitCount : {std::uint16_t{8}, std::uint16_t{4}}) {
        const std::int32_t width = 251, height = 600;
        const std::uint32_t levels = 1u << bitCount;
        // The index changes from pixel to pixel and by 3 from row to row, so a byte lost or
        // repeated where two pieces meet shifts the pattern and is noticed.
        auto index = [&](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3 + x / 50) % levels); };
        BmpRecipe recipe;
        recipe.width = width;
        recipe.height = height;
        recipe.bitCount = bitCount;
        recipe.compression = bitCount == 8 ? 1 : 2;
        recipe.palette = TestPalette(static_cast<int>(levels));
        // A positive height stores the bottom row first.
        for (int y = height - 1; y >= 0; --y) {
            // A zero count followed by a number from 3 to 255 opens an absolute run, so a row of
            // 251 pixels fits into one.
            recipe.pixels.insert(recipe.pixels.end(), {0, static_cast<std::uint8_t>(width)});
            const std::size_t start = recipe.pixels.size();
            for (int x = 0; x < width; ++x) {
                // At 4 bits an even x opens a new byte in its upper half and the odd x after it
                // fills the lower half.
                if (bitCount == 8)
                    recipe.pixels.push_back(index(x, y));
                else if (x % 2 == 0)
                    recipe.pixels.push_back(static_cast<std::uint8_t>(index(x, y) << 4));
                else
                    recipe.pixels.back() |= index(x, y);
            }
            // Absolute runs are padded to an even number of bytes: 251 bytes at 8 bits get one
            // more, 126 bytes at 4 bits need none.
            if ((recipe.pixels.size() - start) % 2) recipe.pixels.push_back(0);
            // The row y = 0 is stored last and closes with the end of the bitmap; the others close
            // with an end of line.
            recipe.pixels.insert(recipe.pixels.end(), {0, static_cast<std::uint8_t>(y == 0 ? 1 : 0)});
        }
        // The 4-bit stream is the shorter one: 2 + 126 + 2 = 130 bytes a row times 600 gives
        // 78000, still above 65536.
        ASSERT_GT(recipe.pixels.size(), 64u << 10);
        DecodedBmp page;
        DecodeLikeHost(Plugin(), BuildBmp(recipe), page);
        ASSERT_EQ(0, page.result);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(index(x, y), page.Row(static_cast<std::uint32_t>(y))[x]) << bitCount << " bits at " << x << "," << y;
    }
}

// ---- Progress -----------------------------------------------------------------

TEST(BmpPluginProgress, DecodingReportsFiveCallsAndStopsAtAnyOfThem) {
    FmtTable fmt = Plugin();
    // The same sequence is expected of every layout: an opening call that carries the total of 3,
    // the steps 1 to 3, and a closing call. It doesn't grow with the height of the picture.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 3}};
    for (const LayoutCase& c : {LayoutCase{"24-bit", 40, 24, 0, Pixels::Bgr24, false, {}},
                                LayoutCase{"16-bit", 40, 16, 0, Pixels::Rgb555, false, {}},
                                LayoutCase{"run-length", 40, 8, 1, Pixels::Index, false, {}}}) {
        std::vector<std::uint8_t> file = BuildBmp(RecipeFor(c));
        ProgressLog log;
        DecodedBmp page;
        DecodeLikeHost(fmt, file, page, &ProgressLog::Callback, &log);
        ASSERT_EQ(0, page.result) << c.name;
        EXPECT_EQ(expected, log.calls) << c.name;
        for (int stop = 0; stop < static_cast<int>(expected.size()); ++stop) {
            ProgressLog stopping;
            stopping.stopAt = stop;
            DecodedBmp stopped;
            DecodeLikeHost(fmt, file, stopped, &ProgressLog::Callback, &stopping);
            EXPECT_EQ(kFailed, stopped.result) << c.name << ", stopped at call " << stop;
            // The call that asks for the stop is logged itself and none may follow it, so a stop
            // at call 2 leaves three entries.
            EXPECT_EQ(static_cast<std::size_t>(stop + 1), stopping.calls.size()) << c.name;
        }
    }
}

// ---- Writing ------------------------------------------------------------------

TEST(BmpPluginSave, SaveCheckFollowsTheBppField) {
    FmtTable fmt = Plugin();
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt.CreateInterface(0, 0, &functions);
    const struct {
        bool hasList;
        bool hasBpp;
        std::uint32_t bpp;
        std::int32_t result;
        std::int32_t format;
        std::uint32_t colours;
    } cases[] = {
        {false, false, 0, kBadData, -1, 0},  {true, false, 0, kBadData, -1, 0},
        {true, true, 1, 0, TVX_MONO1, 2},    {true, true, 8, 0, TVX_PALETTE8, 256},
        {true, true, 24, 0, TVX_RGB24, 0},   {true, true, 4, kBadData, -1, 0},
        {true, true, 16, kBadData, -1, 0},   {true, true, 32, kBadData, -1, 0},
        {true, true, 0, kBadData, -1, 0},
    };
    for (const auto& c : cases) {
        TVX_TextField records[2] = {{TVX_TAG_DPIX, TVX_FIELD_INTEGER, 96, 0}, {TVX_TAG_BPP, TVX_FIELD_INTEGER, c.bpp, 0}};
        // The 'BPP ' record is in the array either way; a count of 1 hides it and leaves only the
        // resolution record in the list.
        TVX_FieldList fields{0, records, 2, c.hasBpp ? 2 : 1, 4};
        // Marks a format that hasn't been set; a refused check has to leave it at -1.
        std::int32_t format = -1;
        std::uint32_t colours = 12345, flags = 0xFF;
        EXPECT_EQ(c.result, fmt.VerifySaveFMT(bmp, c.hasList ? &fields : nullptr, &format, &colours, &flags)) << c.bpp;
        EXPECT_EQ(c.format, format) << c.bpp;
        if (c.result == 0) {
            EXPECT_EQ(c.colours, colours) << c.bpp;
        }
        // The row flip is asked for as soon as a 'BPP ' record is found.
        EXPECT_EQ(c.hasBpp ? TVX_FIX_FLIP_ROWS : 0u, flags) << c.bpp;
    }
    fmt.DestroyInterface(bmp);
}

// What the host passes to EncodePage. The stride must fit the width and depth, so MakePage works
// it out and sizes the bits by it.
struct WrittenPage {
    std::int32_t width, height, bpp;
    std::uint32_t stride;
    std::vector<std::uint8_t> bits;  // bottom row first, as the host hands it over
    std::vector<std::uint8_t> colours = std::vector<std::uint8_t>(1024, 0);
    std::uint32_t colourCount;
};

// Meant for 1, 8 and 24 bits; any other depth would get the stride of a 24-bit page and 256
// colours.
WrittenPage MakePage(std::int32_t width, std::int32_t height, std::int32_t bpp) {
    WrittenPage page{width, height, bpp, 0, {}, std::vector<std::uint8_t>(1024, 0), bpp == 24 ? 0u : (bpp == 1 ? 2u : 256u)};
    page.stride = static_cast<std::uint32_t>(PageStride(bpp == 1 ? TVX_MONO1 : bpp == 8 ? TVX_PALETTE8 : TVX_RGB24, static_cast<std::uint32_t>(width)));
    // The last four bytes belong to no row, and the pattern loop below leaves them at 0.
    page.bits.assign(page.stride * static_cast<std::uint32_t>(height) + 4, 0);
    for (std::size_t i = 0; i < page.bits.size() - 4; ++i) page.bits[i] = static_cast<std::uint8_t>(i * 29 + 7);
    // Padding carries no meaning: keep it zero so that whole rows compare.
    const std::uint32_t rowBytes = bpp == 1 ? (width + 7) / 8 : static_cast<std::uint32_t>(width) * (bpp / 8);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = page.bits.data() + static_cast<std::size_t>(y) * page.stride;
        // Clears the bytes after the pixels: 7 pixels at 24 bits take 21 bytes of a 24-byte row,
        // so three are cleared.
        std::fill(row + rowBytes, row + page.stride, 0);
        // Clears the unused low bits of the last byte: a width of 7 keeps the upper seven bits, a
        // width of 33 only the highest one.
        if (bpp == 1 && width % 8) row[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    }
    for (std::uint32_t i = 0; i < page.colourCount; ++i) {
        page.colours[4 * i] = static_cast<std::uint8_t>(i * 3);
        page.colours[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        // The fourth byte of an entry stays 0, and the comparison after reading back covers it
        // too.
        page.colours[4 * i + 2] = static_cast<std::uint8_t>(i ^ 0x5A);
    }
    return page;
}

TEST(BmpPluginSave, PagesWrittenAt1_8And24BitsReadBackIdentical) {
    FmtTable fmt = Plugin();
    for (std::int32_t bpp : {1, 8, 24})
        for (std::int32_t width : {1, 7, 33})
            for (std::int32_t height : {1, 3}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, " + std::to_string(width) + " x " + std::to_string(height));
                WrittenPage page = MakePage(width, height, bpp);
                // An older, longer file is in the stream; the new one replaces it.
                ByteStream stream(std::vector<std::uint8_t>(5000, 0xAB));
                TVX_StreamFunctions functions = stream.Functions();
                TVX_FormatInterface bmp = fmt.CreateInterface(0, 0, &functions);
                TVX_TextField records[1] = {{TVX_TAG_BPP, TVX_FIELD_INTEGER, static_cast<std::uint32_t>(bpp), 0}};
                TVX_FieldList fields{0, records, 1, 1, 4};
                std::int32_t format = -1;
                std::uint32_t colours = 0, flags = 0;
                ASSERT_EQ(0, fmt.VerifySaveFMT(bmp, &fields, &format, &colours, &flags));
                ASSERT_EQ(0, fmt.EncodePage(bmp, &fields, width, height, page.bits.data(), page.colours.data(),
                                            page.colourCount, 0));
                fmt.DestroyInterface(bmp);

                // Headers, four bytes a colour and padded rows: 7 x 3 at 8 bits gives 54 + 1024 +
                // 3 x 8 = 1102 bytes.
                const std::size_t size = 54 + 4 * page.colourCount + page.stride * static_cast<std::uint32_t>(height);
                ASSERT_EQ(size, stream.bytes.size());
                // The largest file written here has 1186 bytes, so the 5000 old ones have to be
                // cut off, and one size call must do it.
                EXPECT_EQ(1, stream.setSizeCalls);
                const std::vector<std::uint8_t>& file = stream.bytes;
                EXPECT_EQ('B', file[0]);
                EXPECT_EQ('M', file[1]);
                EXPECT_EQ(size, GetU32(file, 2));
                EXPECT_EQ(0u, GetU32(file, 6));
                EXPECT_EQ(54 + 4 * page.colourCount, GetU32(file, 10));
                EXPECT_EQ(40u, GetU32(file, 14));
                EXPECT_EQ(static_cast<std::uint32_t>(width), GetU32(file, 18));
                EXPECT_EQ(static_cast<std::uint32_t>(height), GetU32(file, 22));
                // Two 16-bit fields read as one number: the plane count 1 in the lower half and
                // the depth in the upper, so 24 bits gives 0x00180001.
                EXPECT_EQ(1u | (static_cast<std::uint32_t>(bpp) << 16), GetU32(file, 26));
                // The four fields from 30 to 45, compression, image size and the two resolutions,
                // are written as 0.
                for (std::size_t at = 30; at < 46; at += 4) EXPECT_EQ(0u, GetU32(file, at)) << "header offset " << at;
                EXPECT_EQ(page.colourCount, GetU32(file, 46));
                EXPECT_EQ(0u, GetU32(file, 50));

                DecodedBmp back;
                DecodeLikeHost(fmt, file, back);
                ASSERT_EQ(0, back.result);
                // The format that the save check announced has to be the one that reading the file
                // reports.
                EXPECT_EQ(static_cast<std::uint32_t>(format), back.info.pixelFormat);
                EXPECT_EQ(page.colourCount, back.colourCount);
                EXPECT_EQ(0, std::memcmp(page.colours.data(), back.colours, 4 * page.colourCount));
                std::uint32_t readBpp = 0;
                EXPECT_TRUE(back.Field(TVX_TAG_BPP, readBpp));
                EXPECT_EQ(static_cast<std::uint32_t>(bpp), readBpp);
                // The host flipped the rows for writing; reading gives them top row first.
                for (std::int32_t y = 0; y < height; ++y)
                    ASSERT_EQ(0, std::memcmp(page.bits.data() + static_cast<std::size_t>(height - 1 - y) * page.stride,
                                             back.Row(static_cast<std::uint32_t>(y)), page.stride))
                        << "row " << y;
            }
}

TEST(BmpPluginSave, EncodingRefusesWhatItCannotWriteAndReportsProgress) {
    FmtTable fmt = Plugin();
    WrittenPage page = MakePage(5, 2, 8);
    TVX_TextField records[1] = {{TVX_TAG_BPP, TVX_FIELD_INTEGER, 8, 0}};
    TVX_FieldList fields{0, records, 1, 1, 4};
    // Shares the array but has a count of 0, so the record in it isn't part of the list.
    TVX_FieldList noBpp{0, records, 1, 0, 4};
    const struct {
        const char* name;
        TVX_FieldList* fields;
        std::int32_t width, height;
        const void* bits;
        // The refusals have to come before any pixel is read: the 65536 x 65536 case claims 4 GiB
        // at 8 bits, while the bits passed with it are 20 bytes long.
        std::int32_t result;
    } cases[] = {
        {"no field list", nullptr, 5, 2, page.bits.data(), kBadData},
        {"no 'BPP '", &noBpp, 5, 2, page.bits.data(), kBadData},
        {"width 0", &fields, 0, 2, page.bits.data(), kBadData},
        {"negative height", &fields, 5, -2, page.bits.data(), kBadData},
        {"no pixels", &fields, 5, 2, nullptr, kBadData},
        {"a file beyond 2 GiB", &fields, 0x10000, 0x10000, page.bits.data(), kBadData},
    };
    for (const auto& c : cases) {
        ByteStream stream;
        TVX_StreamFunctions functions = stream.Functions();
        TVX_FormatInterface bmp = fmt.CreateInterface(0, 0, &functions);
        EXPECT_EQ(c.result, fmt.EncodePage(bmp, c.fields, c.width, c.height, c.bits, page.colours.data(), 256, 0)) << c.name;
        // A refused page must leave the stream untouched, with no header written ahead of the
        // check.
        EXPECT_TRUE(stream.bytes.empty()) << c.name;
        fmt.DestroyInterface(bmp);
    }

    // Seven progress calls; only a stop at the first one is heeded.
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{1, 6}, {2, 1}, {2, 2}, {2, 3},
                                                                          {2, 4}, {2, 5}, {3, 5}};
    // -1 matches no call and gives the undisturbed run; 0 to 6 ask for a stop at each of the seven
    // calls in turn.
    for (int stop = -1; stop < 7; ++stop) {
        ProgressLog log;
        log.stopAt = stop;
        ByteStream stream;
        // For writing, the callback and its log are handed over with the stream functions, so the
        // log has to live until the handle is destroyed.
        TVX_StreamFunctions functions = stream.Functions(&ProgressLog::Callback, &log);
        TVX_FormatInterface bmp = fmt.CreateInterface(0, 0, &functions);
        std::int32_t result = fmt.EncodePage(bmp, &fields, 5, 2, page.bits.data(), page.colours.data(), 256, 0);
        fmt.DestroyInterface(bmp);
        if (stop == 0) {
            EXPECT_EQ(kFailed, result);
            EXPECT_EQ(1u, log.calls.size());
            // The first call comes before any output, which is why a stop there leaves no partial
            // file.
            EXPECT_TRUE(stream.bytes.empty());
        } else {
            EXPECT_EQ(0, result) << "stop at " << stop;
            EXPECT_EQ(expected, log.calls) << "stop at " << stop;
            // 54 bytes of headers, 256 colours of four bytes, and two rows of 5 pixels padded to
            // 8.
            EXPECT_EQ(54u + 1024 + 16, stream.bytes.size());
        }
    }
}

}  // namespace
