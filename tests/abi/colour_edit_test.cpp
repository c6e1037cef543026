// Colour queries and edits through the exported functions: what the host
// sees of each page afterwards (pixels, colour tables, counts), the page
// walk, progress and the refused arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "bmp_builder.h"
#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

// Windows colour values.
constexpr uint32_t kRed = 0x0000FFu, kGreen = 0x00FF00u, kBlue = 0xFF0000u, kWhite = 0xFFFFFFu;

// The library's grey rule, from its definition.
uint32_t GreyOf(uint32_t windowsColour) {
    const uint32_t r = windowsColour & 0xFF, g = (windowsColour >> 8) & 0xFF, b = (windowsColour >> 16) & 0xFF;
    // The weights add up to 1024, so the shift by 10 brings white back to exactly 255. The
    // fraction is dropped: pure red is 306 * 255 = 78030, which gives 76, or 0x4C4C4C as a colour.
    const uint32_t level = (306 * r + 601 * g + 117 * b) >> 10;
    return level * 0x010101u;
}

// Owns one library image and wraps the calls that the tests use to build pages and read them back.
// It can share its name with a helper of another test file because it sits in an unnamed
// namespace.
class Image {
public:
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // Appends a page (bits 1: Mono1, 8: Palette8, 24: Rgb24) of one colour
    // and paints the given pixels, row by row, as far as they go. Painting
    // a palette page adds each new colour to its table.
    int32_t Add(int32_t bits, int32_t width, int32_t height, uint32_t background,
                const std::vector<uint32_t>& pixels = {}) {
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, background));
        // Position -1 appended the page, so its index is the new count less one. Tests rely on
        // pages being numbered in the order they were added.
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        // The index is split into column and row: with width 3, pixel 4 goes to x = 1, y = 1.
        // Pixels beyond the end of the list keep the background colour.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, static_cast<int32_t>(i) % width,
                                           static_cast<int32_t>(i) / width, pixels[i]));
        return page;
    }
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        const int32_t w = TVX(TVX_GetPageWidth)(handle_, page), h = TVX(TVX_GetPageHeight)(handle_, page);
        // Rows are read in the order Add paints them, so a list given to Add can be compared
        // directly with the result when it fills the page.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    // The colour table as the host reads it (empty for Rgb24 pages).
    std::vector<uint32_t> Palette(int32_t page) const {
        std::vector<uint32_t> table(256);
        // count is the room offered and comes back as the number of entries. The resize makes the
        // vector's size tell the format: 2 for Mono1, 256 for 8-bit pages, 0 for Rgb24.
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, table.data(), &count));
        table.resize(static_cast<size_t>(count));
        return table;
    }

private:
    TVX_IMAGE handle_;
};

std::vector<uint32_t> GreyRamp() {
    std::vector<uint32_t> ramp;
    for (uint32_t i = 0; i < 256; ++i) ramp.push_back(i * 0x010101u);
    return ramp;
}

// The first list puts the handle under test into the image argument, or into the targets for the
// split; the second varies the page number. SwapColors gets code 2, a real exchange, because codes
// outside 1 to 5 do nothing.
static const tvxtest::HandleCallRegistration kColourEditCalls(
    {
        {"TVX_CountColors", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_CountColors)(h, 0); }},
        {"TVX_IsImageGrayscale", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_IsImageGrayscale)(h, 0); }},
        {"TVX_ToGrayscale", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ToGrayscale)(h, 0); }},
        {"TVX_MinimizeMemoryUsage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_MinimizeMemoryUsage)(h, 0); }},
        {"TVX_SwapColors", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SwapColors)(h, 0, 2); }},
        {"TVX_Invert", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Invert)(h, 0); }},
        {"TVX_ReplaceColor", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ReplaceColor)(h, 0, 0, 0xFFFFFF); }},
        // A bad target is left out; a bad source, or no target at all, is refused.
        {"TVX_SplitColorChannels (source)",
         [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_SplitColorChannels)(h, 0, v, v, v); }},
        {"TVX_SplitColorChannels (targets)",
         [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_SplitColorChannels)(v, 0, h, h, h); }},
    },
    {
        {"TVX_CountColors", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_CountColors)(v, page); }},
        {"TVX_IsImageGrayscale", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_IsImageGrayscale)(v, page); }},
        {"TVX_ToGrayscale", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ToGrayscale)(v, page); }},
        {"TVX_MinimizeMemoryUsage", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_MinimizeMemoryUsage)(v, page); }},
        {"TVX_SwapColors", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SwapColors)(v, page, 2); }},
        {"TVX_Invert", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Invert)(v, page); }},
        {"TVX_ReplaceColor", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ReplaceColor)(v, page, 0, 1); }},
        {"TVX_SplitColorChannels", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SplitColorChannels)(v, page, v, 0, 0); }},
    });

TEST(ToGrayscale, EveryFormatBecomesTheGreyOfItsColours) {
    const std::vector<uint32_t> colours = {kRed, kGreen, kBlue, kWhite, 0x123456u, 0x808080u};
    Image image;
    image.Add(24, 3, 2, 0, colours);
    image.Add(8, 3, 2, 0x204060u, colours);
    // Nine pixels make the 1-bit row run over into a second byte, and both colours are coloured
    // rather than grey, so the conversion has to go through the table.
    image.Add(1, 9, 1, 0x102030u, {0x102030u, 0xF0E0D0u, 0xF0E0D0u});
    std::vector<std::vector<uint32_t>> before;
    // The colours are read before the conversion because the expected greys are worked out from
    // them.
    for (int32_t page = 0; page < 3; ++page) before.push_back(image.Pixels(page));

    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), -1));
    for (int32_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // The table must be the full ramp for each source format, so even the 1-bit page ends up
        // with 256 entries.
        EXPECT_EQ(GreyRamp(), image.Palette(page));
        const std::vector<uint32_t> after = image.Pixels(page);
        ASSERT_EQ(before[static_cast<size_t>(page)].size(), after.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(GreyOf(before[static_cast<size_t>(page)][i]), after[i]) << i;
    }
    // A grey page is left as it is.
    const std::vector<uint32_t> grey = image.Pixels(0);
    // Converting twice must change nothing.
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 0));
    EXPECT_EQ(grey, image.Pixels(0));
}

TEST(ToGrayscale, OnePageOrEveryPageWithOneStageEach) {
    Image image;
    for (int i = 0; i < 3; ++i) image.Add(24, 4, 4, kRed);
    // A page number converts that page alone. The palette size shows it: 0 means still 24-bit, 256
    // means grey.
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 1));
    EXPECT_EQ(0u, image.Palette(0).size());
    EXPECT_EQ(256u, image.Palette(1).size());
    EXPECT_EQ(0u, image.Palette(2).size());

    tvxtest::ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), -1));
    ASSERT_FALSE(host.calls.empty());
    // Each recorded call is a pair of kind and position: 1 is the start, 2 progress, 3 the end.
    // The total is 3 * 333333333 = 999999999, so each page has an equal share. Page 1 was already
    // grey and still gets its stage.
    EXPECT_EQ(std::make_pair(1, 999999999u), host.calls.front());
    EXPECT_EQ(std::make_pair(3, 999999999u), host.calls.back());
    // Each page's stage ends at its third of the total.
    for (uint32_t end : {333333333u, 666666666u})
        EXPECT_NE(host.calls.end(), std::find(host.calls.begin(), host.calls.end(), std::make_pair(2, end))) << end;

    // Cancelled during the second page: the first stays grey, the rest as they were.
    Image second;
    for (int i = 0; i < 3; ++i) second.Add(24, 4, 4, kBlue);
    tvxtest::ProgressRecorder cancel;
    // Call 1 is the start, call 2 opens page 0, calls 3 to 6 are its rows, call 7 closes it and
    // call 8 opens page 1. The number depends on the page height of 4, so changing the pages means
    // counting again.
    cancel.cancelAt = 8;  // start, page 0 (stage start, 4 rows, end), page 1's stage start
    ASSERT_EQ(0, TVX(TVX_SetCallback)(second.handle(), &tvxtest::ProgressRecorder::Callback,
                                      tvxtest::UserValue(&cancel)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_ToGrayscale)(second.handle(), -1));
    EXPECT_EQ(256u, second.Palette(0).size());
    EXPECT_EQ(0u, second.Palette(1).size());
    EXPECT_EQ(0u, second.Palette(2).size());
    // A cancelled run closes with kind 4 in place of kind 3.
    EXPECT_EQ(4, cancel.calls.back().first);
}

TEST(ToGrayscale, AnImageWithoutPagesFails) {
    Image image;
    // The two errors differ: asking for all pages of an empty image is a general failure, while
    // naming page 0 is a bad argument.
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_ToGrayscale)(image.handle(), -1));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ToGrayscale)(image.handle(), 0));
}

// An image read from a BMP file built in memory.
class BmpImage {
public:
    // The file bytes are a member declared before the handle, so they are built before the image
    // is read from them. They also outlive the handle, which the destructor's body removes before
    // the members go.
    explicit BmpImage(const tvxtest::BmpRecipe& recipe) : file_(tvxtest::BuildBmp(recipe)) {
        handle_ = TVX(TVX_ReadImageFromMemory)(file_.data(), static_cast<int32_t>(file_.size()), nullptr, 0);
        EXPECT_FALSE(TVX_FAILED(handle_));
    }
    ~BmpImage() { TVX(TVX_RemoveImage)(handle_); }
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;
    TVX_IMAGE handle() const { return handle_; }

private:
    std::vector<uint8_t> file_;
    TVX_IMAGE handle_;
};

// Rows of one value whose bytes after the pixels (and, for 1-bit rows, the
// bits beyond the width) are all set.
tvxtest::BmpRecipe PaddedRows(uint16_t bits, int32_t width, int32_t height, uint8_t pixel) {
    tvxtest::BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = bits;
    // For 13 pixels of 1 bit this is 2 bytes, and the stride below rounds it up to 4; 5 pixels of
    // 24 bits take 15 bytes in a row of 16.
    const size_t rowBytes = bits == 1 ? (width + 7) / 8 : static_cast<size_t>(width) * bits / 8;
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row(stride, 0xFF);
        for (size_t i = 0; i < rowBytes; ++i) row[i] = pixel;
        // With 13 pixels, 5 bits of the last byte are in use and 0xFF >> 5 = 0x07 sets the other
        // three. The pixel bits are kept.
        if (bits == 1 && width % 8) row[rowBytes - 1] = static_cast<uint8_t>(pixel | (0xFF >> (width % 8)));
        tvxtest::Append(recipe.pixels, row);
    }
    if (bits <= 8) recipe.palette = tvxtest::TestPalette(1 << bits);
    return recipe;
}

TEST(CountColors, OnlyPixelsCountNotTheFillOfTheRows) {
    struct Case {
        uint16_t bits;
        int32_t width;
    };
    // The pixels are all 0 and the fill is all ones, so reading any fill as pixels would raise the
    // count to 2. Width 33 leaves a single pixel in the last byte of a 1-bit row.
    for (const Case& c : {Case{1, 13}, Case{1, 33}, Case{8, 3}, Case{8, 6}, Case{24, 5}, Case{24, 2}}) {
        BmpImage image(PaddedRows(c.bits, c.width, 3, 0));
        EXPECT_EQ(1, TVX(TVX_CountColors)(image.handle(), 0)) << c.bits << "-bit, " << c.width << " wide";
        // The last pixel of the last row changed makes two.
        ASSERT_EQ(0, TVX(TVX_SetPixel)(image.handle(), 0, c.width - 1, 2, TVX(TVX_GetPixel)(image.handle(), 0, 0, 0) ^ 0xFFFFFFu));
        EXPECT_EQ(2, TVX(TVX_CountColors)(image.handle(), 0)) << c.bits << "-bit, " << c.width << " wide";
    }
}

TEST(CountColors, IndicesInUseNotDistinctTableColours) {
    // A palette of one colour 256 times; the pixels use indices 3 and 7.
    tvxtest::BmpRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = 8;
    // All entries are alike, so counting distinct colours would give 1; the expected 2 comes from
    // the indices.
    for (int i = 0; i < 256; ++i) tvxtest::Append(recipe.palette, {10, 20, 30, 0});
    recipe.pixels = {3, 7, 3, 3, 7, 7, 7, 7};
    BmpImage image(recipe);
    EXPECT_EQ(2, TVX(TVX_CountColors)(image.handle(), 0));

    Image mono;
    mono.Add(1, 8, 2, kWhite);
    // The table of a 1-bit page has two entries, but only the one that pixels use is counted.
    EXPECT_EQ(1, TVX(TVX_CountColors)(mono.handle(), 0));
    ASSERT_EQ(0, TVX(TVX_SetPixel)(mono.handle(), 0, 7, 1, 0));
    EXPECT_EQ(2, TVX(TVX_CountColors)(mono.handle(), 0));

    Image rgb;
    rgb.Add(24, 16, 16, 0x123456u);  // one colour in 256 pixels
    EXPECT_EQ(1, TVX(TVX_CountColors)(rgb.handle(), 0));
    // Six colours are painted into ten pixels and the other four keep the red background, which is
    // already in the list, so the count stays at 6.
    rgb.Add(24, 5, 2, kRed, {kRed, kGreen, kBlue, kWhite, 0, 0x010101u});
    EXPECT_EQ(6, TVX(TVX_CountColors)(rgb.handle(), 1));
    // The count takes one page; unlike the conversions it does not accept -1 for all of them.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_CountColors)(rgb.handle(), -1));
}

TEST(IsImageGrayscale, EveryPageOfTheRangeMustBeGrey) {
    Image image;
    image.Add(24, 4, 2, 0x808080u, {0, kWhite, 0x3F3F3Fu});
    // 0x3F3F40 is one step away from grey in a single channel, which is enough to make the page
    // count as coloured.
    image.Add(24, 4, 2, 0x808080u, {0, kWhite, 0x3F3F40u});
    image.Add(1, 9, 2, 0, {0, kWhite});
    EXPECT_EQ(1, TVX(TVX_IsImageGrayscale)(image.handle(), 0));
    EXPECT_EQ(0, TVX(TVX_IsImageGrayscale)(image.handle(), 1));
    EXPECT_EQ(1, TVX(TVX_IsImageGrayscale)(image.handle(), 2));
    EXPECT_EQ(0, TVX(TVX_IsImageGrayscale)(image.handle(), -1));
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 1));
    EXPECT_EQ(1, TVX(TVX_IsImageGrayscale)(image.handle(), -1));
    // On the 1-bit page a table entry is changed, not a pixel: the answer must follow the colours
    // behind the indices.
    ASSERT_EQ(0, TVX(TVX_SetPaletteItem)(image.handle(), 2, 1, kGreen));
    EXPECT_EQ(0, TVX(TVX_IsImageGrayscale)(image.handle(), -1));
}

TEST(MinimizeMemoryUsage, ThreeColoursTwoColoursAndTooMany) {
    struct Case {
        std::vector<uint32_t> colours;
        int32_t result;
        size_t paletteSize;  // 2: 1-bit, 256: 8-bit, 0: 24-bit
        std::vector<uint32_t> table;  // the entries in use afterwards
    };
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 300; ++i) many.push_back(i * 0x030201u);
    // The result is the number of colours, or 0 when they don't fit. The last case fills the 20 x
    // 15 page with 300 values, more than the 256 a table can hold, so the page has to stay 24-bit.
    const Case cases[] = {
        // Sorted by grey level: blue 29, red 76, green 149.
        {{kRed, kGreen, kBlue}, 3, 256, {kBlue, kRed, kGreen}},
        {{kWhite, 0x102030u}, 2, 2, {0x102030u, kWhite}},
        {many, 0, 0, {}},
    };
    for (const Case& c : cases) {
        Image image;
        // The background is the first listed colour. Any other would fill the rest of the page and
        // add one to the count.
        image.Add(24, 20, 15, c.colours[0], c.colours);
        const std::vector<uint32_t> before = image.Pixels(0);
        EXPECT_EQ(c.result, TVX(TVX_MinimizeMemoryUsage)(image.handle(), 0));
        const std::vector<uint32_t> table = image.Palette(0);
        ASSERT_EQ(c.paletteSize, table.size());
        // Only the entries in use are compared; the test makes no demand on the rest of a
        // 256-entry table.
        for (size_t i = 0; i < c.table.size(); ++i) EXPECT_EQ(c.table[i], table[i]) << i;
        // The smaller format must not show: every pixel keeps its colour although its index is
        // new.
        EXPECT_EQ(before, image.Pixels(0));
    }
}

TEST(SwapColors, CodesPermuteTheChannelsAndOthersDoNothing) {
    Image image;
    image.Add(24, 3, 1, 0, {0x112233u, 0x445566u, kRed});
    image.Add(8, 3, 1, 0x0A0B0Cu, {0x0A0B0Cu, kGreen});
    // Unknown codes are accepted and report success, negative ones included, but the pixels must
    // stay as painted.
    for (int32_t code : {0, 6, 100, -3}) {
        EXPECT_EQ(0, TVX(TVX_SwapColors)(image.handle(), -1, code)) << code;
        EXPECT_EQ((std::vector<uint32_t>{0x112233u, 0x445566u, kRed}), image.Pixels(0));
    }
    // In Windows colour values (red lowest): code 2 exchanges red and blue,
    // code 1 blue and green, code 4 green and red.
    struct Case {
        int32_t code;
        uint32_t from, to;
    };
    // Codes 3 and 5 rotate the channels in opposite directions. From red 33, green 22, blue 11,
    // code 3 gives red the old blue, green the old red and blue the old green. The three values
    // differ, so each permutation has its own result.
    for (const Case& c : {Case{2, 0x112233u, 0x332211u}, Case{1, 0x112233u, 0x221133u}, Case{4, 0x112233u, 0x113322u},
                          Case{3, 0x112233u, 0x223311u}, Case{5, 0x112233u, 0x331122u}}) {
        Image one;
        one.Add(24, 1, 1, c.from);
        // The same colour on a palette page checks that the table is permuted in the same way as
        // 24-bit pixels.
        one.Add(8, 1, 1, c.from);
        ASSERT_EQ(0, TVX(TVX_SwapColors)(one.handle(), -1, c.code));
        EXPECT_EQ(c.to, one.Pixels(0)[0]) << "code " << c.code;
        EXPECT_EQ(c.to, one.Pixels(1)[0]) << "code " << c.code;
    }
}

TEST(Invert, ComplementsColoursAndTwiceRestores) {
    Image image;
    const std::vector<uint32_t> colours = {kRed, 0x123456u, 0, kWhite, 0x808080u};
    image.Add(24, 5, 1, 0, colours);
    image.Add(8, 5, 1, 0, colours);
    image.Add(1, 5, 1, 0x102030u, {0x102030u, 0xF0F0F0u});
    // Only page 1 turns grey, so the four pages cover all formats: 24-bit, grey, 1-bit and the
    // palette page added next. The colours to compare with are read after this step.
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 1));
    image.Add(8, 5, 1, 0, colours);  // stays a palette page
    std::vector<std::vector<uint32_t>> before;
    for (int32_t page = 0; page < 4; ++page) before.push_back(image.Pixels(page));
    ASSERT_EQ(0, TVX(TVX_Invert)(image.handle(), -1));
    for (int32_t page = 0; page < 4; ++page) {
        const std::vector<uint32_t> after = image.Pixels(page);
        ASSERT_EQ(before[static_cast<size_t>(page)].size(), after.size());
        // The complement is cut to 24 bits because the top byte is not part of the colour:
        // 0x123456 becomes 0xEDCBA9.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(~before[static_cast<size_t>(page)][i] & 0xFFFFFFu, after[i]) << "page " << page << " pixel " << i;
    }
    ASSERT_EQ(0, TVX(TVX_Invert)(image.handle(), -1));
    for (int32_t page = 0; page < 4; ++page) EXPECT_EQ(before[static_cast<size_t>(page)], image.Pixels(page)) << page;
}

TEST(ReplaceColor, Rgb24PixelsOrTheHighestPaletteEntry) {
    Image rgb;
    // 0x0000FE is one step from red and must survive, so the match is exact.
    rgb.Add(24, 4, 1, 0, {kRed, kGreen, kRed, 0x0000FEu});
    ASSERT_EQ(0, TVX(TVX_ReplaceColor)(rgb.handle(), 0, kRed, kBlue));
    EXPECT_EQ((std::vector<uint32_t>{kBlue, kGreen, kBlue, 0x0000FEu}), rgb.Pixels(0));
    // A value of 0x01000000 plus a number names a palette entry. A 24-bit page has no table, so it
    // is refused as the old and as the new colour, and the pixels checked below are unchanged.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReplaceColor)(rgb.handle(), 0, 0x01000001u, kRed));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReplaceColor)(rgb.handle(), 0, kBlue, 0x01000001u));
    EXPECT_EQ((std::vector<uint32_t>{kBlue, kGreen, kBlue, 0x0000FEu}), rgb.Pixels(0));

    // Entries 0 and 2 red; pixels use both.
    Image palette;
    // Painting fills the table in order: red is entry 0 from the background, green entry 1, blue
    // entry 2. Setting entry 2 to red then gives two entries of the same colour.
    palette.Add(8, 3, 1, kRed, {kRed, kGreen, kBlue});
    ASSERT_EQ(0, TVX(TVX_SetPaletteItem)(palette.handle(), 0, 2, kRed));
    ASSERT_EQ(0, TVX(TVX_ReplaceColor)(palette.handle(), 0, kRed, kWhite));
    // Only entry 2, the higher of the two red ones, turned white. The first pixel uses entry 0 and
    // is still red.
    EXPECT_EQ((std::vector<uint32_t>{kRed, kGreen, kWhite}), palette.Pixels(0));
    // A new colour given by index takes that entry's colour.
    ASSERT_EQ(0, TVX(TVX_ReplaceColor)(palette.handle(), 0, 0x01000000u, 0x01000001u));
    EXPECT_EQ((std::vector<uint32_t>{kGreen, kGreen, kWhite}), palette.Pixels(0));
    // No red entry is left by now, and on a palette page a colour that isn't found is an error.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReplaceColor)(palette.handle(), 0, kRed, kBlue));
}

TEST(SplitColorChannels, OneTargetGetsOnePageOfItsChannel) {
    Image image, green;
    const std::vector<uint32_t> colours = {0x102030u, 0x405060u, 0x708090u, kWhite, 0};
    image.Add(24, 5, 1, 0, colours);
    // A target of 0 leaves that channel out. The result goes to the other image; the source keeps
    // its single page.
    ASSERT_EQ(0, TVX(TVX_SplitColorChannels)(image.handle(), 0, 0, green.handle(), 0));
    EXPECT_EQ(1, TVX(TVX_GetPagesCount)(image.handle()));
    ASSERT_EQ(1, TVX(TVX_GetPagesCount)(green.handle()));
    const std::vector<uint32_t> pixels = green.Pixels(0);
    // The channel keeps its own colour instead of becoming grey: 0x102030 gives 0x002000.
    for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(colours[i] & 0x00FF00u, pixels[i]) << i;
    EXPECT_EQ(256u, green.Palette(0).size());
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SplitColorChannels)(image.handle(), 0, 0, 0, 0));
}

}  // namespace
