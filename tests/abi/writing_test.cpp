// Writing images through the exports: BMP files byte for byte from every
// pixel format, the preparation of the page for the format, the setters,
// the multi-page test formats (append, insert, delete, move), and the
// promise that no write ever loses a file: every refusal, failure and
// cancel leaves the old bytes and no stray file in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "handle_calls.h"
#include "host_callbacks.h"
#include "temp_folder.h"
#include "test_format_files.h"
#include "tvx_loader.h"
#include "tvx_plugin.h"

namespace {

using namespace tvxtest;

constexpr TVX_RESULT kOk = 0;
constexpr uint32_t kTpg1 = TVX_TAG('T', 'P', 'G', '1');
constexpr uint32_t kTpa1 = TVX_TAG('T', 'P', 'A', '1');

// Reads hand back a handle or a failure code in the same value, so the guard takes either and
// releases only what is not a failure. Tests can therefore wrap a call directly and check `image`
// afterwards, and an early ASSERT return still releases the handle.
struct ImageGuard {
    explicit ImageGuard(TVX_RESULT handle) : image(handle) {}
    ~ImageGuard() {
        if (!TVX_FAILED(image)) TVX(TVX_RemoveImage)(image);
    }
    // A copy would hold the same handle and release it a second time.
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    TVX_RESULT image;
};

// The file's bytes; none for a name that is not a file.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::error_code error;
    // A missing file and a folder both read as no bytes, without an exception. The refusal tests
    // rely on this when they compare a target before and after a call without knowing whether it
    // exists.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator passes every byte on as it is; a formatted stream iterator would
    // skip the bytes that look like white space.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder: a write leaves nothing behind but its target.
std::set<std::string> Names(const TempFolder& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Folder(), error))
        names.insert(entry.path().filename().string());
    return names;
}

// An image read from memory holding the pages of a TPG1 file.
TVX_RESULT ImageOf(const std::vector<TestPage>& pages) {
    // `bytes` dies when this function returns, so every test built on it also requires that the
    // image does not need the caller's buffer after the read.
    const std::string bytes = TestFile("TPG1", pages);
    return TVX(TVX_ReadImageFromMemory)(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
}

// Picture pixels of a test page as colours blue | green << 8 | red << 16,
// top row first, read from its own rows and table (the model of what a
// page shows).
uint32_t ColourAt(const TestPage& page, uint32_t x, uint32_t y) {
    const uint8_t* row = page.rows.data() + static_cast<size_t>(y) * TestStride(page.pixelFormat, page.width);
    switch (page.pixelFormat) {
    // The leftmost pixel is the highest bit of its byte. For x = 10 this takes byte 1 and shifts
    // it by 7 - 2 = 5.
    case 0: return page.colours[(row[x / 8] >> (7 - x % 8)) & 1];
    case 1:
    case 2: return page.colours[row[x]];
    // 24-bit pixels are stored blue, green, red, which gives the same layout as a table entry.
    default: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    }
}

// The integer weights add up to 1024, so the shift by 10 maps a pixel with equal channels to that
// same level and white to 255. The fraction is cut, not rounded: 0x00203040 gives 9792 + 28848 +
// 7488 = 46128, and 46128 >> 10 = 45.
uint8_t Grey(uint32_t colour) {
    const uint32_t blue = colour & 0xFF, green = (colour >> 8) & 0xFF, red = (colour >> 16) & 0xFF;
    return static_cast<uint8_t>((306 * red + 601 * green + 117 * blue) >> 10);
}

// The BMP file the library must write: a 40-byte header with zero
// resolutions, the table with reserved bytes 0, rows bottom row first with
// zero padding.
std::vector<uint8_t> ExpectedBmp(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& table,
                                 const std::vector<std::vector<uint8_t>>& rowsTopFirst) {
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = bits;
    // A 24-bit page passes an empty table, so its header counts 0 colours and no table bytes are
    // stored.
    recipe.coloursUsed = static_cast<uint32_t>(table.size());
    for (uint32_t colour : table)
        for (int i = 0; i < 3; ++i) recipe.palette.push_back(static_cast<uint8_t>(colour >> (8 * i)));
    // The loop above stored three bytes per colour; this one opens the fourth. It has to run
    // upwards, because each index counts on the zeros already inserted: with two colours the first
    // zero goes to offset 3, which moves the second colour to offset 4, and the next zero goes to
    // offset 7.
    for (size_t i = 0; i < table.size(); ++i) recipe.palette.insert(recipe.palette.begin() + 4 * i + 3, 0);
    recipe.pixels = StoreRows(rowsTopFirst);
    std::vector<uint8_t> file = BuildBmp(recipe);
    // Offsets count from the start of the file: 14 bytes of file header, then the two resolution
    // fields at 24 and 28 of the info header. They are overwritten last, so the result does not
    // depend on what BuildBmp puts there.
    PutU32(file, 14 + 24, 0);
    PutU32(file, 14 + 28, 0);
    return file;
}

// Picture rows of a page written at 24 bits (grey levels when asked).
std::vector<std::vector<uint8_t>> Rows24(const TestPage& page, bool grey) {
    std::vector<std::vector<uint8_t>> rows(page.height);
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x) {
            // Going through ColourAt resolves indices and bits into colours first, so one function
            // gives the expected rows for every source format.
            const uint32_t colour = ColourAt(page, x, y);
            for (int i = 0; i < 3; ++i)
                rows[y].push_back(grey ? Grey(colour) : static_cast<uint8_t>(colour >> (8 * i)));
        }
    return rows;
}

// Picture rows of an 8-bit or 1-bit page as stored, without the padding.
std::vector<std::vector<uint8_t>> OwnRows(const TestPage& page) {
    // A 1-bit row takes whole bytes: 13 pixels need (13 + 7) / 8 = 2. The stride may be longer,
    // and the bytes beyond this count are padding.
    const uint32_t bytes = page.pixelFormat == 0 ? (page.width + 7) / 8 : page.width;
    std::vector<std::vector<uint8_t>> rows(page.height);
    for (uint32_t y = 0; y < page.height; ++y) {
        const uint8_t* row = page.rows.data() + static_cast<size_t>(y) * TestStride(page.pixelFormat, page.width);
        rows[y].assign(row, row + bytes);
        // The last byte of a 1-bit row can hold bits past the picture, which SourcePage fills with
        // noise. For width 13 the mask is 0xFF << 3, cut to 0xF8, so the five picture bits stay
        // and the other three become 0, as the file must have them.
        if (page.pixelFormat == 0 && page.width % 8)
            rows[y].back() &= static_cast<uint8_t>(0xFF << (8 - page.width % 8));
    }
    return rows;
}

// Entry i has the level i in all three channels (0x80 gives 0x808080), so on a page with this
// table the index and the grey level are the same number.
std::vector<uint32_t> GreyRamp() {
    std::vector<uint32_t> ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(i * 0x010101u);
    return ramp;
}

// 13 x 5 pages in the four formats; every byte of the rows, padding
// included, from a generator, so that padding must not reach the file.
TestPage SourcePage(uint32_t pixelFormat) {
    TestPage page = MakeTestPage(pixelFormat, 13, 5);
    // A fixed start value makes each run produce the same page, and adding the format gives each
    // format its own bytes.
    uint32_t state = 0x1234567u + pixelFormat;
    for (uint8_t& byte : page.rows) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator, which wraps at 32 bits,
        // repeat after short periods.
        byte = static_cast<uint8_t>(state >> 24);
    }
    switch (pixelFormat) {
    case 0: page.colours = {0x00203040u, 0x00E0D0C0u}; break;
    case 1: page.colours = GreyRamp(); break;
    case 2:
        page.colours = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00808080u, 0x00102030u, 0x00FFFFFFu, 0x00000000u};
        // The table has seven entries, so the remainder keeps each index inside it, padding bytes
        // included.
        for (uint8_t& byte : page.rows) byte %= 7;
        break;
    default:
        // Channels in steps of 4 keep every colour apart in the quantiser.
        for (uint8_t& byte : page.rows) byte &= 0xFC;
        break;
    }
    return page;
}

const char* FormatName(uint32_t pixelFormat) {
    static const char* const names[] = {"Mono1", "Gray8", "Palette8", "Rgb24"};
    return names[pixelFormat];
}

// Gives a page what a write needs: the format first, then depth, grey and dithering. The first
// setter that fails ends the sequence and its code is returned, so the caller's ASSERT shows the
// real cause. Page -1 addresses all pages of the image.
TVX_RESULT SaveAs(TVX_IMAGE image, int32_t page, uint32_t format, int32_t bits, int32_t grey, int32_t dither) {
    TVX_RESULT result = TVX(TVX_SetSaveFormat)(image, page, static_cast<int32_t>(format));
    if (result == kOk) result = TVX(TVX_SetSaveParam)(image, page, bits, grey, dither);
    return result;
}

// ---- BMP files byte for byte ---------------------------------------------------

TEST(WritingBmp, TwentyFourBitsFromEveryPixelFormatColourAndGrey) {
    TempFolder folder;
    for (uint32_t pixelFormat = 0; pixelFormat < 4; ++pixelFormat) {
        for (int32_t grey : {0, 1}) {
            SCOPED_TRACE(std::string(FormatName(pixelFormat)) + (grey ? ", grey" : ", colour"));
            const TestPage source = SourcePage(pixelFormat);
            ImageGuard image(ImageOf({source}));
            ASSERT_FALSE(TVX_FAILED(image.image));
            ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 24, grey, 0));
            const std::string path = folder.PathOf("out.bmp");
            // Mode 1 replaces an existing file, which is what lets every round of the loops write
            // to the same name.
            ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
            EXPECT_EQ(ExpectedBmp(13, 5, 24, {}, Rows24(source, grey != 0)), FileBytes(path));
            // The source page is unchanged: its pixels read as before.
            for (uint32_t y = 0; y < source.height; ++y)
                for (uint32_t x = 0; x < source.width; ++x) {
                    const uint32_t colour = ColourAt(source, x, y);
                    // TVX_GetPixel answers with red in the lowest byte, the order of a Windows
                    // COLORREF, while the model has blue there. Swapping the outer bytes turns
                    // 0x00203040 into 0x00403020.
                    const uint32_t windows = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
                    ASSERT_EQ(static_cast<TVX_RESULT>(windows), TVX(TVX_GetPixel)(image.image, 0, x, y));
                }
        }
    }
}

TEST(WritingBmp, PagesOfTheirOwnDepthAreWrittenAsTheyAre) {
    struct Case {
        uint32_t pixelFormat;
        int32_t bits;
        int32_t grey;
    } cases[] = {{0, 1, 0}, {2, 8, 0}, {1, 8, 1}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatName(c.pixelFormat));
        const TestPage source = SourcePage(c.pixelFormat);
        ImageGuard image(ImageOf({source}));
        ASSERT_FALSE(TVX_FAILED(image.image));
        // Dithering is switched on although nothing has to be reduced: the expected rows are the
        // page's own, so a needless pass through the reduction would show up as changed bytes.
        ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, c.bits, c.grey, 1));
        const std::string path = folder.PathOf("own.bmp");
        ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
        // The page's own table is expected entry for entry, so the Palette8 file holds seven
        // colours in their old order, not a table filled up to 256.
        EXPECT_EQ(ExpectedBmp(13, 5, static_cast<uint16_t>(c.bits), source.colours, OwnRows(source)), FileBytes(path));
    }
}

// A table whose reserved bytes are not 0 (as some files have them) is
// written with reserved bytes of 0.
TEST(WritingBmp, ColourTablesAreWrittenWithReservedBytesOfZero) {
    BmpRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.bitCount = 8;
    recipe.coloursUsed = 4;
    recipe.palette = TestPalette(4);
    // Every fourth byte from offset 3 on is the reserved one. The value 0xFF differs from the
    // expected 0, so a table copied straight through would fail the comparison.
    for (size_t i = 3; i < recipe.palette.size(); i += 4) recipe.palette[i] = 0xFF;
    recipe.pixels = StoreRows({{0, 1, 2}, {3, 2, 1}});
    const std::vector<uint8_t> input = BuildBmp(recipe);
    ImageGuard image(TVX(TVX_ReadImageFromMemory)(input.data(), static_cast<int32_t>(input.size()), nullptr, 0));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 8, 0, 0));
    TempFolder folder;
    const std::string path = folder.PathOf("table.bmp");
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 0));
    // Entry i of the test palette: blue i, green 255 - i, red 3 i.
    std::vector<uint32_t> table;
    // Shifts bind tighter than the bitwise or, so for i = 2 the entry is 2 | 253 << 8 | 6 << 16 =
    // 0x0006FD02.
    for (uint32_t i = 0; i < 4; ++i) table.push_back(i | (255 - i) << 8 | (3 * i) << 16);
    EXPECT_EQ(ExpectedBmp(3, 2, 8, table, {{0, 1, 2}, {3, 2, 1}}), FileBytes(path));
}

// A longer old file is cut after the new page.
TEST(WritingBmp, ReplacingALongerFileCutsItAfterThePage) {
    TempFolder folder;
    // The new file takes 54 + 5 * 40 = 254 bytes, each row being 39 bytes padded to 40. Writing
    // over these 5000 bytes without cutting would leave a tail of 0xAB. The old content is no
    // image at all, which replacing must not mind.
    const std::string path = folder.Write("long.bmp", std::vector<uint8_t>(5000, 0xAB));
    const TestPage source = SourcePage(3);
    ImageGuard image(ImageOf({source}));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 24, 0, 0));
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
    EXPECT_EQ(ExpectedBmp(13, 5, 24, {}, Rows24(source, false)), FileBytes(path));
    EXPECT_EQ((std::set<std::string>{"long.bmp"}), Names(folder));
}

// Colour reductions: the file reads back with every pixel's colour, its
// table holds the colours in use and nothing of the page's memory.
TEST(WritingBmp, ReducedPagesKeepTheirColours) {
    struct Case {
        uint32_t pixelFormat;
        int32_t bits;
        uint32_t paletteColours;  // of the source, when it is a Palette8 page
    } cases[] = {{0, 8, 0}, {1, 8, 0}, {3, 8, 0}, {2, 1, 2}, {3, 1, 0}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FormatName(c.pixelFormat)) + " to " + std::to_string(c.bits) + " bits");
        TestPage source = SourcePage(c.pixelFormat);
        // Grey levels in steps of 4, as the colour page's channels.
        if (c.pixelFormat == 1)
            for (uint8_t& byte : source.rows) byte &= 0xFC;
        if (c.bits == 1) {
            // Two colours only, so that one bit can show them.
            if (c.pixelFormat == 2) {
                // The indices are reduced to 0 and 1 before the table shrinks to two entries, so
                // that no pixel points past its end.
                for (uint8_t& byte : source.rows) byte &= 1;
                source.colours.resize(c.paletteColours);
            } else {
                // A chequerboard of two colours: where x + y is odd the bytes are 0xFC, 0xBC,
                // 0x7C, elsewhere 0x10, 0x18, 0x20. The three channels differ, so a mix-up of
                // their order would be noticed.
                for (uint32_t y = 0; y < source.height; ++y)
                    for (uint32_t x = 0; x < source.width; ++x)
                        for (uint32_t i = 0; i < 3; ++i)
                            source.rows[y * TestStride(3, source.width) + 3 * x + i] =
                                (x + y) % 2 ? static_cast<uint8_t>(0xFC - 0x40 * i)
                                            : static_cast<uint8_t>(0x10 + 8 * i);
            }
        }
        ImageGuard image(ImageOf({source}));
        ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, c.bits, 0, 0));
        const std::string path = folder.PathOf("reduced.bmp");
        ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
        const std::vector<uint8_t> file = FileBytes(path);
        // The checks below read at fixed offsets, so the file must at least hold both headers, 14
        // + 40 bytes.
        ASSERT_GE(file.size(), 54u);
        // Byte 28 is the low byte of the bit count (14 + 14), and offset 46 below is the number of
        // colours used (14 + 32).
        EXPECT_EQ(c.bits, file[28]);
        const uint32_t used = GetU32(file, 46);
        EXPECT_LE(used, c.bits == 1 ? 2u : 256u);
        std::set<uint32_t> distinct;
        for (uint32_t y = 0; y < source.height; ++y)
            for (uint32_t x = 0; x < source.width; ++x) distinct.insert(ColourAt(source, x, y));
        // Equality is stricter than the limit above: an entry that no pixel uses, or one colour
        // stored twice, would make the table longer than the set of colours on the page.
        EXPECT_EQ(distinct.size(), used);
        // The table starts right after the headers at offset 54, four bytes an entry. A reserved
        // byte other than 0 could be a leftover from memory.
        for (uint32_t i = 0; i < used; ++i) EXPECT_EQ(0, file[54 + 4 * i + 3]) << "reserved byte of entry " << i;
        // The order of the table is left open in this test, so the bytes cannot be compared with a
        // model. The file is read back and compared by colour, pixel by pixel, with the image it
        // came from.
        ImageGuard back(TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(back.image));
        for (uint32_t y = 0; y < source.height; ++y)
            for (uint32_t x = 0; x < source.width; ++x)
                ASSERT_EQ(TVX(TVX_GetPixel)(image.image, 0, x, y), TVX(TVX_GetPixel)(back.image, 0, x, y))
                    << x << "," << y;
    }
}

// 'GRAY' 1 and 'BPP ' 1 on a colour page: the black-and-white reduction,
// dark pixels index 0 (black), light ones index 1 (white).
TEST(WritingBmp, ColourPageToBlackAndWhite) {
    TestPage source = MakeTestPage(3, 9, 2);
    // The bytes are blue, green, red. By the weights in Grey the first colour has level 28 and the
    // second 219, near the two ends of the scale, so the outcome does not hang on the exact limit
    // between dark and light.
    const uint8_t darkBlue[3] = {0x80, 0x10, 0x10}, lightYellow[3] = {0x40, 0xF0, 0xF0};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            std::memcpy(&source.rows[y * TestStride(3, 9) + 3 * x], (x + y) % 3 ? lightYellow : darkBlue, 3);
    ImageGuard image(ImageOf({source}));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 1, 1, 0));
    TempFolder folder;
    const std::string path = folder.PathOf("bw.bmp");
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 0));
    // Nine pixels need two bytes a row; the ninth lands in the top bit of the second byte, which
    // also puts the padding bits to the test. Rows start as all black and only light pixels set a
    // bit.
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(2, 0));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 9; ++x)
            if ((x + y) % 3) rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    EXPECT_EQ(ExpectedBmp(9, 2, 1, {0x000000u, 0xFFFFFFu}, rows), FileBytes(path));
}

// ---- Setters ---------------------------------------------------------------------

TEST(WritingSettings, EveryPageOfAnImageReadOnDemandIsDecodedAndSet) {
    TempFolder folder;
    const std::string path = folder.Write("three.tpg", TestFile("TPG1", {SourcePage(1), SourcePage(2), SourcePage(3)}));
    ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    // Reading on demand keeps the file open while pages are still to be decoded; the check after
    // the next call depends on this being true first.
    EXPECT_TRUE(FileHeldOpen(path));
    EXPECT_EQ(kOk, TVX(TVX_SetSaveParam)(image.image, -1, 8, 0, 1));
    EXPECT_FALSE(FileHeldOpen(path));  // every page decoded
    EXPECT_EQ(kOk, TVX(TVX_SetSaveFormat)(image.image, -1, static_cast<int32_t>(kTpa1)));
    // Only page 1 gets a compression, so the loop below also shows that a setter for one page
    // leaves its neighbours without the field.
    EXPECT_EQ(kOk, TVX(TVX_SetCompression)(image.image, 1, 77, 5));
    EXPECT_EQ(kOk, TVX(TVX_SetInterlaced)(image.image, -1, 1));
    for (int32_t page = 0; page < 3; ++page) {
        int32_t format = 0, compression = 0, interlaced = 0;
        EXPECT_EQ(kOk, TVX(TVX_GetSrcFormat)(image.image, page, &format));
        // The getter for the source format reports what TVX_SetSaveFormat stored, not the TPG1
        // format the file was read from.
        EXPECT_EQ(static_cast<int32_t>(kTpa1), format);
        EXPECT_EQ(page == 1 ? kOk : TVX_FIELD_NOT_FOUND, TVX(TVX_GetCompression)(image.image, page, &compression));
        EXPECT_EQ(kOk, TVX(TVX_GetInterlaced)(image.image, page, &interlaced));
        EXPECT_EQ(1, interlaced);
    }
    int32_t compression = 0;
    TVX(TVX_GetCompression)(image.image, 1, &compression);
    EXPECT_EQ(77, compression);
    // Any value is stored; writing refuses what the format cannot write.
    EXPECT_EQ(kOk, TVX(TVX_SetSaveParam)(image.image, 0, 12345, 0, 1));
    EXPECT_EQ(kOk, TVX(TVX_SetSaveFormat)(image.image, 0, static_cast<int32_t>(TVX_FORMAT_BMP)));
    // The refusal must come before anything is created: mode 0 would have made x.bmp, and the
    // listing below shows that it did not.
    EXPECT_EQ(TVX_SAVE_REFUSED, TVX(TVX_AppendPageToFile)(image.image, 0, folder.PathOf("x.bmp").c_str(), 0));
    EXPECT_EQ((std::set<std::string>{"three.tpg"}), Names(folder));
}

TEST(WritingSettings, RangesAndRefusals) {
    ImageGuard empty(TVX(TVX_CreateEmptyImage)());
    // Page -1 on an image without pages succeeds, as there is no page it could fail on, while page
    // 0 names a page that does not exist.
    EXPECT_EQ(kOk, TVX(TVX_SetSaveParam)(empty.image, -1, 24, 0, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetSaveParam)(empty.image, 0, 24, 0, 0));
    SyncRecorder sync;
    // With this answer from the host's callback the calls give up with TVX_BUSY.
    sync.answer = 0;
    TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_SetSaveFormat)(empty.image, -1, 1));
    // The image has no page 0, yet the answer is TVX_BUSY and not TVX_INVALID_ARGUMENT: the lock
    // is asked for before the page is checked.
    EXPECT_EQ(TVX_BUSY, TVX(TVX_AppendPageToFile)(empty.image, 0, "x.bmp", 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_InsertPageToFile)(empty.image, 0, "x.bmp", 0));
    // The callback is not tied to an image, and `sync` ends with this test, so it has to be taken
    // out or later tests would call into a dead object.
    TVX(TVX_SetSync)(nullptr, 0);
}

// A namespace-scope object whose constructor registers these calls at program start, with no test
// naming them here. The calls in the first list use their first argument as the image and always
// page 0; those in the second also pass their second argument, a handle, where the page number
// belongs. A new export that takes an image or a page belongs in the matching list.
const HandleCallRegistration kWritingCalls(
    {
        {"TVX_AppendPageToFile",
         [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_AppendPageToFile)(h, 0, "never.bmp", 0); }},
        {"TVX_InsertPageToFile",
         [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_InsertPageToFile)(h, 0, "never.bmp", 0); }},
        {"TVX_SetSaveFormat", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetSaveFormat)(h, 0, 1); }},
        {"TVX_SetSaveParam", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetSaveParam)(h, 0, 24, 0, 0); }},
        {"TVX_SetCompression", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetCompression)(h, 0, 1, 1); }},
        {"TVX_SetInterlaced", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetInterlaced)(h, 0, 1); }},
    },
    {
        {"TVX_AppendPageToFile",
         [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_AppendPageToFile)(v, p, "never.bmp", 0); }},
        {"TVX_InsertPageToFile",
         [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_InsertPageToFile)(v, p, "never.bmp", 0); }},
        {"TVX_SetSaveFormat", [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_SetSaveFormat)(v, p, 1); }},
        {"TVX_SetSaveParam", [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_SetSaveParam)(v, p, 24, 0, 0); }},
        {"TVX_SetCompression", [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_SetCompression)(v, p, 1, 1); }},
        {"TVX_SetInterlaced", [](TVX_IMAGE v, TVX_IMAGE p) { return TVX(TVX_SetInterlaced)(v, p, 1); }},
    });

// ---- Multi-page files ---------------------------------------------------------

// The pages of a test-format file, as their first row byte (distinct per
// source page) tells them.
std::vector<int> PageSeeds(const std::string& path) {
    ImageGuard image(TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    std::vector<int> seeds;
    // An unreadable file gives -1, which no pixel byte can be, so it cannot be mistaken for a file
    // with no pages or match an expected list.
    if (TVX_FAILED(image.image)) return {-1};
    for (int32_t page = 0; page < TVX(TVX_GetPagesCount)(image.image); ++page)
        seeds.push_back(static_cast<int>(TVX(TVX_GetPixel)(image.image, page, 0, 0) & 0xFF));
    return seeds;
}

// A Gray8 page whose first pixel is `seed`.
TestPage Seeded(uint8_t seed) {
    TestPage page = MakeTestPage(1, 3, 2, seed);
    // With the ramp as its table, index and shown level agree, and PageSeeds gets back the very
    // number given here.
    page.colours = GreyRamp();
    return page;
}

TEST(WritingPages, AppendInsertDeleteAndMoveInATestFile) {
    TempFolder folder;
    const std::string path = folder.PathOf("pages.tpg");
    ImageGuard image(ImageOf({Seeded(10), Seeded(20), Seeded(30)}));
    ASSERT_EQ(kOk, SaveAs(image.image, -1, kTpg1, 8, 1, 0));
    // Mode 2 creates the file, then adds to it.
    for (int32_t page = 0; page < 3; ++page)
        ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, page, path.c_str(), 2));
    EXPECT_EQ((std::vector<int>{10, 20, 30}), PageSeeds(path));
    // The page argument picks the source page, the last argument the place in the file: page 2
    // (seed 30) goes in front of the others.
    ASSERT_EQ(kOk, TVX(TVX_InsertPageToFile)(image.image, 2, path.c_str(), 0));
    EXPECT_EQ((std::vector<int>{30, 10, 20, 30}), PageSeeds(path));
    ProgressRecorder progress;
    // The result is the number of pages left: four before, three after. Index 1 is the page with
    // seed 10.
    EXPECT_EQ(3, TVX(TVX_DeletePageFromFile)(path.c_str(), 1, &ProgressRecorder::Callback, UserValue(&progress)));
    EXPECT_EQ((std::vector<int>{30, 20, 30}), PageSeeds(path));
    // One operation from phase 1 to phase 3: finding the file's format
    // reports nothing.
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(1, progress.calls.front().first);
    // A second phase 1 would mean that the search for the format, or an inner step, had reported
    // to the host as an operation of its own.
    EXPECT_EQ(1u, progress.Count(1));
    EXPECT_EQ(3, progress.calls.back().first);
    // The target counts in the finished order: page 0 of 30, 20, 30 becomes the last of three,
    // giving 20, 30, 30.
    EXPECT_EQ(kOk, TVX(TVX_MovePageInFile)(path.c_str(), 0, 2, nullptr, 0));
    EXPECT_EQ((std::vector<int>{20, 30, 30}), PageSeeds(path));
    // Mode 1 replaces the whole file.
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
    EXPECT_EQ((std::vector<int>{10}), PageSeeds(path));
    EXPECT_EQ((std::set<std::string>{"pages.tpg"}), Names(folder));
}

TEST(WritingPages, EditsThatTheFormatOrThePluginRefuse) {
    TempFolder folder;
    const std::string uniform = folder.Write("uniform.tpa", TestFile("TPA1", {Seeded(1), Seeded(2)}));
    const std::string paged = folder.Write("paged.tpg", TestFile("TPG1", {Seeded(1), Seeded(2)}));
    const std::string bmp = folder.Write("one.bmp", ExpectedBmp(1, 1, 24, {}, {{1, 2, 3}}));
    const std::string unknown = folder.Write("unknown.dat", std::string("QRST and more bytes"));
    struct Case {
        const char* what;
        std::string path;
        bool move;
        int32_t page;
        // The table separates three answers: no format can do the edit, the format can but the
        // page is not there, and the path is not a file at all.
        TVX_RESULT expected;
    } cases[] = {
        {"format without page edits", uniform, false, 0, TVX_FILE_FORMAT_UNSUPPORTED},
        {"BMP", bmp, true, 0, TVX_FILE_FORMAT_UNSUPPORTED},
        {"no format accepts the file", unknown, false, 0, TVX_FILE_FORMAT_UNSUPPORTED},
        {"page out of range", paged, false, 5, TVX_FILE_ERROR},
        {"move out of range", paged, true, 7, TVX_FILE_ERROR},
        {"missing file", folder.PathOf("missing.tpg"), false, 0, TVX_INVALID_ARGUMENT},
        {"folder", folder.Folder(), true, 0, TVX_INVALID_ARGUMENT},
    };
    const std::set<std::string> before = Names(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the missing file and the folder this is empty before and after; the comparison of
        // the names then shows that nothing was created.
        const std::vector<uint8_t> bytes = FileBytes(c.path);
        EXPECT_EQ(c.expected, c.move ? TVX(TVX_MovePageInFile)(c.path.c_str(), c.page, 0, nullptr, 0)
                                     : TVX(TVX_DeletePageFromFile)(c.path.c_str(), c.page, nullptr, 0));
        EXPECT_EQ(bytes, FileBytes(c.path));
        EXPECT_EQ(before, Names(folder));
    }
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_DeletePageFromFile)(nullptr, 0, nullptr, 0));
}

// Mode 2 on an existing BMP file writes BMP whatever 'FMT ' says: a BMP
// file holds one page, which the new page replaces.
TEST(WritingPages, AddingToABmpFileKeepsItsFormat) {
    TempFolder folder;
    const std::string path = folder.Write("one.bmp", ExpectedBmp(1, 1, 24, {}, {{1, 2, 3}}));
    const TestPage source = SourcePage(2);
    ImageGuard image(ImageOf({source}));
    // The page asks for TPG1, against the BMP file already there. Only the format is overruled:
    // the 24 bits set here still apply, so the palette page is expected as 24-bit rows.
    ASSERT_EQ(kOk, SaveAs(image.image, 0, kTpg1, 24, 0, 0));
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 2));
    EXPECT_EQ(ExpectedBmp(13, 5, 24, {}, Rows24(source, false)), FileBytes(path));
}

// An image read on demand written back over its own file: the pages not
// decoded yet still come from the old content.
TEST(WritingPages, AnImageReadOnDemandWritesOverItsOwnFile) {
    TempFolder folder;
    const std::string path = folder.Write("self.tpg", TestFile("TPG1", {Seeded(10), Seeded(20), Seeded(30)}));
    ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ASSERT_EQ(kOk, TVX(TVX_Flip)(image.image, 1, 0));  // decodes page 1 only
    ASSERT_EQ(kOk, SaveAs(image.image, 1, kTpg1, 8, 1, 0));
    // The write replaces the very file that pages 0 and 2 have yet to be read from.
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 1, path.c_str(), 1));
    // The row 20, 21, 22 was turned round, so it starts with 22.
    EXPECT_EQ((std::vector<int>{22}), PageSeeds(path));  // the flipped row starts with its last byte
    ASSERT_EQ(2, TVX(TVX_ReadPage)(image.image, -1));
    // The file now holds a single page starting with 22, so 10 and 30 can only come from the old
    // content.
    EXPECT_EQ(10, TVX(TVX_GetPixel)(image.image, 0, 0, 0) & 0xFF);
    EXPECT_EQ(30, TVX(TVX_GetPixel)(image.image, 2, 0, 0) & 0xFF);
    // Added to its own file, read on demand again.
    ImageGuard again(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    // The file has one page by now, not yet decoded. It is both the source and the target of the
    // next write, which must read it before adding to the file and ends with two equal pages.
    ASSERT_EQ(kOk, SaveAs(again.image, 0, kTpg1, 8, 1, 0));
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(again.image, 0, path.c_str(), 2));
    EXPECT_EQ((std::vector<int>{22, 22}), PageSeeds(path));
    // Closed before the folder is listed, so that the names are checked with the image's hold on
    // its file given up.
    TVX(TVX_CloseImageFile)(again.image);
    EXPECT_EQ((std::set<std::string>{"self.tpg"}), Names(folder));
}

// ---- No file is ever lost ------------------------------------------------------

TEST(WritingSafely, EveryRefusalLeavesTheOldBytesAndNoStrayFile) {
    TempFolder folder;
    const std::string old = folder.Write("old.tpg", TestFile("TPG1", {Seeded(5), Seeded(6)}));
    const std::string oldBmp = folder.Write("old.bmp", ExpectedBmp(2, 1, 24, {}, {{1, 2, 3, 4, 5, 6}}));
    const std::string garbage = folder.Write("garbage.tpg", std::string("QRST and more bytes"));
    const std::string readOnly = folder.Write("readonly.bmp", ExpectedBmp(1, 1, 24, {}, {{9, 9, 9}}));
    // All three write bits go, since a file counts as read-only only without any of them. On POSIX
    // systems renaming over a file needs write permission for the folder alone, so the refusal has
    // to come from looking at the file itself.
    std::filesystem::permissions(readOnly,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(folder.PathOf("folder.bmp"));

    ImageGuard image(ImageOf({Seeded(40)}));
    ImageGuard noFormat(ImageOf({Seeded(41)}));
    // This image gets the save parameters but no format, so that the missing 'FMT ' is the only
    // reason left for the refusal.
    ASSERT_EQ(kOk, TVX(TVX_SetSaveParam)(noFormat.image, 0, 8, 1, 0));
    // The cases share one image, so each sets all its fields again, the compression included;
    // otherwise the value that makes the encoder fail would leak into the next case. An ASSERT in
    // here leaves only the lambda, not the test.
    auto settings = [&](uint32_t format, int32_t bits, int32_t compression) {
        ASSERT_EQ(kOk, SaveAs(image.image, 0, format, bits, 1, 0));
        ASSERT_EQ(kOk, TVX(TVX_SetCompression)(image.image, 0, compression, 0));
    };
    // As a compression, this value makes the test format's encoder fail part way, when some output
    // may already have been written.
    const int32_t half = static_cast<int32_t>(TVX_TAG('H', 'A', 'L', 'F'));
    struct Case {
        const char* what;
        TVX_IMAGE image;
        uint32_t format;
        int32_t bits;
        int32_t compression;
        std::string path;
        bool insert;
        // For an append this is the write mode; for an insert the same argument is the position of
        // the new page.
        int32_t mode;
        TVX_RESULT expected;
    } cases[] = {
        {"mode 0 on an existing file", image.image, kTpg1, 8, 0, old, false, 0, TVX_FILE_EXISTS},
        {"mode 9", image.image, kTpg1, 8, 0, old, false, 9, TVX_INVALID_ARGUMENT},
        {"no 'FMT '", noFormat.image, 0, 8, 0, old, false, 1, TVX_INVALID_ARGUMENT},
        {"unknown 'FMT '", image.image, TVX_TAG('N', 'O', 'N', 'E'), 8, 0, old, false, 1, TVX_INVALID_ARGUMENT},
        {"save check refuses", image.image, TVX_FORMAT_BMP, 16, 0, oldBmp, false, 1, TVX_SAVE_REFUSED},
        {"existing file of no format", image.image, kTpg1, 8, 0, garbage, false, 2, TVX_FILE_FORMAT_UNSUPPORTED},
        {"insert into no format", image.image, kTpg1, 8, 0, garbage, true, 0, TVX_FILE_FORMAT_UNSUPPORTED},
        {"read-only file", image.image, TVX_FORMAT_BMP, 24, 0, readOnly, false, 1, TVX_FILE_OPEN_FAILED},
        {"a folder", image.image, TVX_FORMAT_BMP, 24, 0, folder.PathOf("folder.bmp"), false, 1, TVX_FILE_OPEN_FAILED},
        {"insert into a missing file", image.image, kTpg1, 8, 0, folder.PathOf("missing.tpg"), true, 0,
         TVX_FILE_OPEN_FAILED},
        {"a missing folder", image.image, kTpg1, 8, 0, folder.PathOf("no/such.tpg"), false, 0, TVX_FILE_OPEN_FAILED},
        {"encoding fails half way, replacing", image.image, kTpg1, 8, half, old, false, 1, TVX_ENCODE_FAILED},
        {"encoding fails half way, adding", image.image, kTpg1, 8, half, old, false, 2, TVX_ENCODE_FAILED},
        {"encoding fails half way, inserting", image.image, kTpg1, 8, half, old, true, 1, TVX_ENCODE_FAILED},
        {"encoding fails half way, new file", image.image, kTpg1, 8, half, folder.PathOf("new.tpg"), false, 0,
         TVX_ENCODE_FAILED},
    };
    // Taken once after the whole setup, the folder and the read-only file included, so any later
    // difference was made by a write.
    const std::set<std::string> names = Names(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image without a format is left out, because the settings would give it the field
        // whose absence is being tested.
        if (c.image == image.image) settings(c.format, c.bits, c.compression);
        const std::vector<uint8_t> bytes = FileBytes(c.path);
        const TVX_RESULT result = c.insert ? TVX(TVX_InsertPageToFile)(c.image, 0, c.path.c_str(), c.mode)
                                           : TVX(TVX_AppendPageToFile)(c.image, 0, c.path.c_str(), c.mode);
        EXPECT_EQ(c.expected, result) << std::hex << result;
        EXPECT_EQ(bytes, FileBytes(c.path));
        EXPECT_EQ(names, Names(folder));
    }
    // Windows does not delete read-only files, so the permission is given back before the folder
    // is cleared away.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST(WritingSafely, AFileHeldByAnotherProgramIsNotReplaced) {
    TempFolder folder;
    const std::string path = folder.Write("held.bmp", ExpectedBmp(1, 1, 24, {}, {{9, 9, 9}}));
    // Declared after the folder and thus released before the folder object ends.
    FileLock lock(path);
    if (!lock.Locked()) GTEST_SKIP() << "files cannot be locked against writing on this system";
    ImageGuard image(ImageOf({Seeded(40)}));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 24, 0, 0));
    EXPECT_EQ(TVX_FILE_OPEN_FAILED, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
    EXPECT_EQ((std::set<std::string>{"held.bmp"}), Names(folder));
}

// A cancel at each progress call of a BMP write in turn, through the
// conversion to 24 bits and through the reduction to 8 bits with error
// diffusion: every one is obeyed, the host sees phase 4 last, the old file
// stays as it was. Uncancelled, no position passes the total.
TEST(WritingSafely, ACancelAtAnyProgressCallLeavesTheOldFile) {
    struct Case {
        const char* what;
        uint32_t pixelFormat;
        int32_t bits;
    } cases[] = {{"palette page to 24 bits", 2, 24}, {"colour page reduced to 8 bits", 3, 8}};
    TempFolder folder;
    const std::vector<uint8_t> oldBytes = ExpectedBmp(2, 1, 24, {}, {{1, 2, 3, 4, 5, 6}});
    const std::string path = folder.Write("old.bmp", oldBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageGuard image(ImageOf({SourcePage(c.pixelFormat)}));
        ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, c.bits, 0, 1));
        const std::string scratch = folder.PathOf("scratch.bmp");
        // A first run without a cancel, into a scratch file, tells how many progress calls this
        // write makes; the loop below then cancels at each of them.
        ProgressRecorder full;
        TVX(TVX_SetCallback)(image.image, &ProgressRecorder::Callback, UserValue(&full));
        ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, scratch.c_str(), 0));
        // The scratch file must go: the folder listings below expect old.bmp alone, and the next
        // case writes the same name in mode 0, which refuses an existing file.
        std::filesystem::remove(scratch);
        ASSERT_GE(full.calls.size(), 6u);
        EXPECT_EQ(1, full.calls.front().first);
        EXPECT_EQ(3, full.calls.back().first);
        // The first call announces the total as its position, and the last has to arrive at
        // exactly that number.
        EXPECT_EQ(full.calls.front().second, full.calls.back().second);
        for (size_t i = 1; i < full.calls.size(); ++i)
            EXPECT_LE(full.calls[i].second, full.calls.front().second) << "call " << i;
        // The last call is left out, being phase 3, the end of the write. With 6 calls, k runs
        // from 0 to 4.
        for (size_t k = 0; k + 1 < full.calls.size(); ++k) {
            SCOPED_TRACE("cancel at call " + std::to_string(k));
            // Phase 3 may occur only as the last call; any earlier one would tell the host that
            // the write was done while it could still be cancelled.
            ASSERT_NE(3, full.calls[k].first);
            ProgressRecorder progress;
            progress.cancelAt = k;
            // This also replaces the recorder of the round before, which no longer exists.
            TVX(TVX_SetCallback)(image.image, &ProgressRecorder::Callback, UserValue(&progress));
            EXPECT_EQ(TVX_CANCELLED, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
            ASSERT_FALSE(progress.calls.empty());
            // Phase 4 comes once and nothing follows it, so the host can take it as the final word
            // on the operation.
            EXPECT_EQ(4, progress.calls.back().first);
            EXPECT_EQ(1u, progress.Count(4));
            EXPECT_EQ(oldBytes, FileBytes(path));
            EXPECT_EQ((std::set<std::string>{"old.bmp"}), Names(folder));
        }
        // Both recorders are gone or about to go while the image lives a little longer, so it must
        // not keep a pointer to them.
        TVX(TVX_SetCallback)(image.image, nullptr, 0);
    }
}

#ifndef _WIN32
TEST(WritingSafely, TheReplacingFileKeepsThePermissionBits) {
    TempFolder folder;
    const std::string path = folder.Write("bits.bmp", ExpectedBmp(1, 1, 24, {}, {{9, 9, 9}}));
    namespace fs = std::filesystem;
    // Mode 0640 is unlike what a new file usually gets, so a replacement that does not take over
    // the old bits is noticed.
    const fs::perms wanted = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, wanted);
    ImageGuard image(ImageOf({Seeded(40)}));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 8, 1, 0));
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, path.c_str(), 1));
    EXPECT_EQ(wanted, fs::status(path).permissions() & fs::perms::mask);
    // The old file had 24 bits. An 8 here proves that the file was really replaced and the bits
    // are not simply those of an untouched file.
    EXPECT_EQ(8, FileBytes(path)[28]);
}
#endif

// Writing through a symbolic link replaces the file it leads to and keeps
// the link.
TEST(WritingSafely, ASymbolicLinkIsFollowed) {
    TempFolder folder;
    const std::string target = folder.Write("real.bmp", ExpectedBmp(1, 1, 24, {}, {{9, 9, 9}}));
    const std::string link = folder.PathOf("link.bmp");
    std::error_code error;
    // The link holds a relative name, which counts from the link's own folder and not from the
    // working directory, so following it wrongly would miss the file.
    std::filesystem::create_symlink("real.bmp", link, error);
    if (error || !std::filesystem::is_symlink(link)) GTEST_SKIP() << "no symbolic links here";
    const TestPage source = SourcePage(3);
    ImageGuard image(ImageOf({source}));
    ASSERT_EQ(kOk, SaveAs(image.image, 0, TVX_FORMAT_BMP, 24, 0, 0));
    ASSERT_EQ(kOk, TVX(TVX_AppendPageToFile)(image.image, 0, link.c_str(), 1));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ExpectedBmp(13, 5, 24, {}, Rows24(source, false)), FileBytes(target));
    // Mode 0 has to look through the link as well: the file it leads to exists, so the write is
    // refused.
    EXPECT_EQ(TVX_FILE_EXISTS, TVX(TVX_AppendPageToFile)(image.image, 0, link.c_str(), 0));
    EXPECT_EQ((std::set<std::string>{"link.bmp", "real.bmp"}), Names(folder));
}

}  // namespace
