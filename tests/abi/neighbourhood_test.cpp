// Neighbourhood filters through the exported functions: the documented
// cases of each filter, the page walk (order, cancellation, skipped
// arguments), the progress stages and their weights, and what a page keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu, kBlack = 0;

class Image {
public:
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // Appends a page (bits 1: Mono1, 8: Palette8, 24: Rgb24) of one colour
    // and paints the given Windows colours row by row; painting a palette
    // page adds each new colour to its table.
    int32_t Add(int32_t bits, int32_t width, int32_t height, uint32_t background,
                const std::vector<uint32_t>& pixels = {}) {
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, background));
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, static_cast<int32_t>(i) % width,
                                           static_cast<int32_t>(i) / width, pixels[i]));
        return page;
    }
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        const int32_t w = TVX(TVX_GetPageWidth)(handle_, page), h = TVX(TVX_GetPageHeight)(handle_, page);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    uint32_t Pixel(int32_t page, int32_t x, int32_t y) const {
        return static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y));
    }
    // The size of the colour table: 0 for a 24-bit page, 256 for a grey one.
    int32_t TableSize(int32_t page) const {
        std::vector<uint32_t> table(256);
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, table.data(), &count));
        return count;
    }

private:
    TVX_IMAGE handle_;
};

// Windows colours from a seed, a few distinct values per channel.
std::vector<uint32_t> Colours(size_t n, uint32_t seed) {
    std::vector<uint32_t> colours;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        colours.push_back((state >> 8) & 0xFFFFFFu);
    }
    return colours;
}

uint8_t Channel(uint32_t colour, int c) { return static_cast<uint8_t>(colour >> (8 * c)); }

const int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

static const tvxtest::HandleCallRegistration kNeighbourhoodCalls(
    {
        {"TVX_CustomFilter", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_CustomFilter)(h, 0, 3, kBox, 9, 0); }},
        {"TVX_StandardFilter", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_StandardFilter)(h, 0, 1); }},
        {"TVX_Filter_DustScratch", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_DustScratch)(h, 0, 1, 10); }},
        {"TVX_Filter_Median", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Median)(h, 0, 2); }},
        {"TVX_Filter_Despeckle", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Despeckle)(h, 0); }},
        {"TVX_Filter_Mosaic", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Mosaic)(h, 0, 2, 2, 1); }},
    },
    {
        {"TVX_CustomFilter", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_CustomFilter)(v, page, 3, kBox, 9, 0); }},
        {"TVX_StandardFilter", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_StandardFilter)(v, page, 1); }},
        {"TVX_Filter_DustScratch",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_DustScratch)(v, page, 1, 10); }},
        {"TVX_Filter_Median", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Median)(v, page, 2); }},
        {"TVX_Filter_Despeckle", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Despeckle)(v, page); }},
        {"TVX_Filter_Mosaic", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Mosaic)(v, page, 2, 2, 1); }},
    });

// ---- Refusals ------------------------------------------------------------

TEST(NeighbourhoodFilters, ArgumentsOutOfRangeAreRefusedAndChangeNothing) {
    const int32_t zeros[9] = {};
    struct Case {
        const char* name;
        std::function<TVX_RESULT(TVX_IMAGE)> call;
        bool beforeTheWalk;  // refused before any progress is reported
    };
    const Case cases[] = {
        {"size -1", [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, -1, kBox, 1, 0); }, true},
        {"size INT32_MIN", [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, INT32_MIN, kBox, 1, 0); }, true},
        {"null matrix", [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, 3, nullptr, 1, 0); }, true},
        {"divisor 0", [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, 3, kBox, 0, 0); }, true},
        {"size 0", [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, 0, kBox, 1, 0); }, false},
        {"zeros only", [&zeros](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, -1, 3, zeros, 1, 0); }, false},
        {"filter 9", [](TVX_IMAGE h) { return TVX(TVX_StandardFilter)(h, -1, 9); }, true},
        {"filter -1", [](TVX_IMAGE h) { return TVX(TVX_StandardFilter)(h, -1, -1); }, true},
        {"radius 0", [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, -1, 0, 0); }, true},
        {"radius 201", [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, -1, 201, 0); }, true},
        {"radius -1", [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, -1, -1, 0); }, true},
        {"threshold -1", [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, -1, 1, -1); }, true},
        {"threshold 256", [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, -1, 1, 256); }, true},
        {"median radius 0", [](TVX_IMAGE h) { return TVX(TVX_Filter_Median)(h, -1, 0); }, true},
        {"median radius 201", [](TVX_IMAGE h) { return TVX(TVX_Filter_Median)(h, -1, 201); }, true},
        {"cell width -1", [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, -1, -1, 2, 1); }, true},
        {"cell height INT32_MIN", [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, -1, 2, INT32_MIN, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        image.Add(8, 5, 4, 0x102030u, Colours(20, 1));
        image.Add(24, 6, 3, 0, Colours(18, 2));
        const std::vector<uint32_t> first = image.Pixels(0), second = image.Pixels(1);
        tvxtest::ProgressRecorder host;
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
        EXPECT_EQ(TVX_INVALID_ARGUMENT, c.call(image.handle()));
        EXPECT_EQ(first, image.Pixels(0));
        EXPECT_EQ(second, image.Pixels(1));
        EXPECT_EQ(256, image.TableSize(0)) << "the palette page changed its format";
        if (c.beforeTheWalk) {
            EXPECT_TRUE(host.calls.empty());
        } else {
            ASSERT_FALSE(host.calls.empty());
            EXPECT_EQ(4, host.calls.back().first);
        }
    }
}

TEST(StandardFilter, TheIdIsCheckedBeforeTheSyncCallback) {
    Image image;
    image.Add(24, 3, 3, kWhite);
    tvxtest::SyncRecorder sync;
    ASSERT_EQ(0, TVX(TVX_SetSync)(&tvxtest::SyncRecorder::Callback, tvxtest::UserValue(&sync)));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_StandardFilter)(image.handle(), 0, 9));
    EXPECT_TRUE(sync.phases.empty());
    EXPECT_EQ(0, TVX(TVX_StandardFilter)(image.handle(), 0, 8));
    EXPECT_EQ((std::vector<int32_t>{1, 2}), sync.phases);
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
}

// ---- The filters' own cases -------------------------------------------------

TEST(StandardFilter, DocumentedCases) {
    {
        // Any format becomes 24-bit; a box blur of one pixel is that pixel.
        Image image;
        image.Add(8, 1, 1, 0x336699u);
        ASSERT_EQ(0, TVX(TVX_StandardFilter)(image.handle(), 0, 0));
        EXPECT_EQ(0, image.TableSize(0));
        EXPECT_EQ(0x336699u, image.Pixel(0, 0, 0));
    }
    // Every edge filter (bias 127) makes a flat page 127, border included.
    for (int32_t id = 4; id <= 8; ++id) {
        Image image;
        image.Add(24, 7, 5, 0x4080C0u);
        ASSERT_EQ(0, TVX(TVX_StandardFilter)(image.handle(), 0, id));
        EXPECT_EQ(std::vector<uint32_t>(35, 0x7F7F7Fu), image.Pixels(0)) << "filter " << id;
    }
    {
        // Strong sharpen: a black pixel among white ones, inside and on the
        // edge, stays black (the negative sum is clamped to 0); its white
        // neighbours saturate at white.
        Image image;
        std::vector<uint32_t> pixels(25, kWhite);
        pixels[2 * 5 + 2] = kBlack;
        pixels[3 * 5 + 0] = kBlack;
        image.Add(24, 5, 5, kWhite, pixels);
        ASSERT_EQ(0, TVX(TVX_StandardFilter)(image.handle(), 0, 3));
        EXPECT_EQ(kBlack, image.Pixel(0, 2, 2));
        EXPECT_EQ(kBlack, image.Pixel(0, 0, 3));
        EXPECT_EQ(kWhite, image.Pixel(0, 2, 1));
        EXPECT_EQ(kWhite, image.Pixel(0, 4, 4));
    }
}

TEST(CustomFilter, EvenSizesAnchorAboveAndLeftOfTheMiddle) {
    // A 2 x 2 matrix with its weight at row 1, column 1 reads the pixel one
    // to the right and one below (the anchor of N = 2 is 0); with N = 4 the
    // weight at row 2, column 2 does the same (anchor 1).
    const std::vector<uint32_t> pixels = Colours(12, 7);
    const int32_t two[4] = {0, 0, 0, 1};
    int32_t four[16] = {};
    four[2 * 4 + 2] = 1;
    for (const auto& matrix : {std::make_pair(2, two), std::make_pair(4, static_cast<const int32_t*>(four))}) {
        Image image;
        image.Add(24, 4, 3, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_CustomFilter)(image.handle(), 0, matrix.first, matrix.second, 1, 0));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(pixels[static_cast<size_t>(std::min(y + 1, 2) * 4 + std::min(x + 1, 3))],
                          image.Pixel(0, x, y))
                    << "size " << matrix.first << " pixel (" << x << ", " << y << ")";
    }
}

TEST(OrderStatistic, DocumentedCases) {
    {
        // Radius 1 takes the 4th smallest of 9: four dark and five light
        // pixels give the dark value.
        Image image;
        const uint32_t dark = 0x101010u, light = 0xE0E0E0u;
        image.Add(24, 3, 3, light, {dark, light, dark, light, light, dark, light, dark, light});
        ASSERT_EQ(0, TVX(TVX_Filter_Median)(image.handle(), 0, 1));
        EXPECT_EQ(dark, image.Pixel(0, 1, 1));
    }
    {
        // Despeckle: a pixel within 32 of the window's value stays, one
        // farther away takes it, channel by channel.
        Image image;
        std::vector<uint32_t> pixels(25, 0x646464u);
        pixels[1 * 5 + 1] = 0x848484u;  // 132: 32 from 100
        pixels[3 * 5 + 3] = 0x856478u;  // red 120, green 100, blue 133
        image.Add(24, 5, 5, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_Filter_Despeckle)(image.handle(), 0));
        EXPECT_EQ(0x848484u, image.Pixel(0, 1, 1));
        EXPECT_EQ(0x646478u, image.Pixel(0, 3, 3));
    }
    {
        // Threshold 255 keeps every value; grey pages become 24-bit grey.
        Image image;
        const std::vector<uint32_t> pixels = Colours(30, 9);
        image.Add(24, 6, 5, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_Filter_DustScratch)(image.handle(), 0, 2, 255));
        EXPECT_EQ(pixels, image.Pixels(0));
        ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 0));
        const std::vector<uint32_t> grey = image.Pixels(0);
        ASSERT_EQ(0, TVX(TVX_Filter_Median)(image.handle(), 0, 200));
        EXPECT_EQ(0, image.TableSize(0));
        for (uint32_t p : image.Pixels(0)) EXPECT_EQ((p & 0xFF) * 0x010101u, p);
        // A window far larger than the page holds mostly the edge pixels;
        // the result is still one of the page's grey levels.
        for (uint32_t p : image.Pixels(0)) EXPECT_NE(grey.end(), std::find(grey.begin(), grey.end(), p));
    }
}

// The rounded mean of each channel over the pixels of a rectangle.
uint32_t MeanColour(const std::vector<uint32_t>& pixels, int32_t width, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (int32_t y = y0; y < y0 + h; ++y)
            for (int32_t x = x0; x < x0 + w; ++x) sum += Channel(pixels[static_cast<size_t>(y * width + x)], c);
        const uint32_t n = static_cast<uint32_t>(w * h);
        colour |= ((sum + n / 2) / n) << (8 * c);
    }
    return colour;
}

TEST(Mosaic, DocumentedCases) {
    const std::vector<uint32_t> pixels = Colours(8 * 6, 11);
    {
        // 4 x 4 cells averaged on a palette page: a 24-bit page of the
        // rounded mean colours (the last row of cells is 2 high).
        Image image;
        image.Add(8, 8, 6, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, 4, 4, 1));
        EXPECT_EQ(0, image.TableSize(0));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(MeanColour(pixels, 8, x / 4 * 4, y / 4 * 4, 4, y < 4 ? 4 : 2), image.Pixel(0, x, y))
                    << x << " " << y;
    }
    {
        // Without averaging the page stays a palette page with its table;
        // each cell takes the pixel 2 right and 2 down of its corner,
        // clamped to the page.
        Image image;
        image.Add(8, 8, 6, 0, pixels);
        const int32_t tableSize = image.TableSize(0);
        ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, 4, 4, 0));
        EXPECT_EQ(tableSize, image.TableSize(0));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(pixels[static_cast<size_t>(std::min(y / 4 * 4 + 2, 5) * 8 + x / 4 * 4 + 2)],
                          image.Pixel(0, x, y))
                    << x << " " << y;
    }
    // Cells of 1 x 1 or of size 0 paint nothing; averaging still makes a
    // palette or 1-bit page 24-bit.
    for (const auto& cells : {std::make_pair(1, 1), std::make_pair(0, 5), std::make_pair(5, 0)}) {
        for (int32_t bits : {1, 8}) {
            Image image;
            image.Add(bits, 8, 6, 0, bits == 1 ? std::vector<uint32_t>{kWhite, 0, kWhite} : pixels);
            const std::vector<uint32_t> before = image.Pixels(0);
            ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, cells.first, cells.second, 0));
            EXPECT_EQ(before, image.Pixels(0));
            EXPECT_EQ(bits == 1 ? 2 : 256, image.TableSize(0));
            ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, cells.first, cells.second, 1));
            EXPECT_EQ(before, image.Pixels(0));
            EXPECT_EQ(0, image.TableSize(0));
        }
    }
    {
        // Cells larger than the page are cut to it: one cell, and with
        // INT32_MAX no overflow.
        Image image;
        image.Add(24, 8, 6, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, INT32_MAX, INT32_MAX, 1));
        EXPECT_EQ(std::vector<uint32_t>(48, MeanColour(pixels, 8, 0, 0, 8, 6)), image.Pixels(0));
    }
}

TEST(Mosaic, GreyPagesStayGreyInBothModesAndOneBitPagesSampleTheirBits) {
    const std::vector<uint32_t> pixels = Colours(9 * 5, 13);
    for (int32_t averaging : {0, 1}) {
        Image image;
        image.Add(24, 9, 5, 0, pixels);
        ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 0));
        const std::vector<uint32_t> grey = image.Pixels(0);
        ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(image.handle(), 0, 3, 2, averaging));
        EXPECT_EQ(256, image.TableSize(0));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                const uint32_t expected =
                    averaging ? MeanColour(grey, 9, x / 3 * 3, y / 2 * 2, 3, y < 4 ? 2 : 1)
                              : grey[static_cast<size_t>(std::min(y / 2 * 2 + 1, 4) * 9 + x / 3 * 3 + 2)];
                EXPECT_EQ(expected, image.Pixel(0, x, y)) << averaging << " " << x << " " << y;
            }
    }
    Image mono;
    std::vector<uint32_t> bits;
    for (int i = 0; i < 10 * 3; ++i) bits.push_back(i % 3 == 1 ? kWhite : kBlack);
    mono.Add(1, 10, 3, kBlack, bits);
    ASSERT_EQ(0, TVX(TVX_Filter_Mosaic)(mono.handle(), 0, 2, 1, 0));
    EXPECT_EQ(2, mono.TableSize(0));
    // Cells 2 x 1 take the pixel one right and one down (the last row the
    // last one).
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(bits[static_cast<size_t>(std::min(y + 1, 2) * 10 + std::min(x / 2 * 2 + 1, 9))],
                      mono.Pixel(0, x, y))
                << x << " " << y;
}

// ---- The page walk ------------------------------------------------------------

// The filter calls of the walk tests, with the order they visit pages in.
struct WalkCase {
    const char* name;
    int32_t bits;  // format of the pages
    std::function<TVX_RESULT(TVX_IMAGE, int32_t)> call;
    bool lastToFirst;
    // Rows of the second page visited that the cancel leaves painted: the
    // convolution replaces a page only when done; the conversions and the
    // order statistic's copy come first; the mosaic keeps its bands done.
    int32_t rowsDone;
};
const WalkCase kWalks[] = {
    {"custom filter", 24, [](TVX_IMAGE h, int32_t p) { return TVX(TVX_CustomFilter)(h, p, 3, kBox, 9, 0); }, true, 0},
    {"standard filter", 8, [](TVX_IMAGE h, int32_t p) { return TVX(TVX_StandardFilter)(h, p, 1); }, true, 0},
    {"dust and scratch", 8, [](TVX_IMAGE h, int32_t p) { return TVX(TVX_Filter_DustScratch)(h, p, 1, 5); }, false, 0},
    {"median", 24, [](TVX_IMAGE h, int32_t p) { return TVX(TVX_Filter_Median)(h, p, 2); }, false, 0},
    {"mosaic", 24, [](TVX_IMAGE h, int32_t p) { return TVX(TVX_Filter_Mosaic)(h, p, 2, 2, 1); }, false, 4},
};

// Three pages of different heights, each of its own colours.
void AddThreePages(Image& image, int32_t bits) {
    for (int32_t page = 0; page < 3; ++page)
        image.Add(bits, 5, 3 + 2 * page, 0, Colours(static_cast<size_t>(5 * (3 + 2 * page)), 20 + page));
}

TEST(NeighbourhoodFilters, EveryPageOnceInItsOrderAndACancelStopsInsideTheSecondPageVisited) {
    for (const WalkCase& walk : kWalks) {
        SCOPED_TRACE(walk.name);
        // Each page filtered on its own: what the walk must make of it.
        std::vector<std::vector<uint32_t>> alone, original;
        for (int32_t page = 0; page < 3; ++page) {
            Image single, three;
            AddThreePages(three, walk.bits);
            original.push_back(three.Pixels(page));
            single.Add(walk.bits, 5, 3 + 2 * page, 0, Colours(static_cast<size_t>(5 * (3 + 2 * page)), 20 + page));
            ASSERT_EQ(0, walk.call(single.handle(), 0));
            alone.push_back(single.Pixels(0));
        }
        Image all;
        AddThreePages(all, walk.bits);
        tvxtest::ProgressRecorder host;
        ASSERT_EQ(0,
                  TVX(TVX_SetCallback)(all.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
        ASSERT_EQ(0, walk.call(all.handle(), -1));
        for (int32_t page = 0; page < 3; ++page) EXPECT_EQ(alone[static_cast<size_t>(page)], all.Pixels(page)) << page;
        EXPECT_EQ(std::make_pair(1, 999999999u), host.calls.front());
        EXPECT_EQ(std::make_pair(3, 999999999u), host.calls.back());

        // The host refuses the first report past the first page's third of
        // the total, inside the second page visited.
        size_t refuse = 0;
        while (refuse < host.calls.size() && !(host.calls[refuse].first == 2 && host.calls[refuse].second > 333333333u))
            ++refuse;
        Image cancelled;
        AddThreePages(cancelled, walk.bits);
        tvxtest::ProgressRecorder cancelling;
        cancelling.cancelAt = refuse;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(cancelled.handle(), &tvxtest::ProgressRecorder::Callback,
                                          tvxtest::UserValue(&cancelling)));
        EXPECT_EQ(TVX_CANCELLED, walk.call(cancelled.handle(), -1));
        EXPECT_EQ(4, cancelling.calls.back().first);
        const int32_t first = walk.lastToFirst ? 2 : 0, third = walk.lastToFirst ? 0 : 2;
        EXPECT_EQ(alone[static_cast<size_t>(first)], cancelled.Pixels(first));
        // The second page (5 x 5): its first rowsDone rows as filtered alone,
        // the others as they were.
        const std::vector<uint32_t> second = cancelled.Pixels(1);
        const size_t done = static_cast<size_t>(walk.rowsDone) * 5;
        EXPECT_TRUE(std::equal(second.begin(), second.begin() + done, alone[1].begin()));
        EXPECT_TRUE(std::equal(second.begin() + done, second.end(), original[1].begin() + done));
        EXPECT_EQ(original[static_cast<size_t>(third)], cancelled.Pixels(third));
        EXPECT_EQ(walk.bits == 8 ? 256 : 0, cancelled.TableSize(third)) << "the page not visited changed its format";
    }
}

// Where the host sees the inner stages end, for one page (the whole span is
// 1,000,000,000 units): the conversion and the filter as equal halves of a
// convolution; conversion 1 against 2r + 2 for the order statistic, and
// within the filter the padded copy 1 against 2r + 1; three equal stages
// for a 1-bit mosaic by sampling, two for averaging a palette page.
TEST(NeighbourhoodFilters, NestedStagesEndWhereTheirWeightsSay) {
    struct Case {
        const char* name;
        int32_t bits;
        std::function<TVX_RESULT(TVX_IMAGE)> call;
        std::vector<uint32_t> ends;
    };
    const Case cases[] = {
        {"convolution of a palette page",
         8,
         [](TVX_IMAGE h) { return TVX(TVX_StandardFilter)(h, 0, 0); },
         {500000000u}},
        {"order statistic, radius 1, of a palette page",
         8,
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Median)(h, 0, 1); },
         {200000000u, 400000000u}},
        {"order statistic, radius 1, of a 24-bit page",
         24,
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Median)(h, 0, 1); },
         {250000000u}},
        {"order statistic, radius 3, of a palette page",
         8,
         [](TVX_IMAGE h) { return TVX(TVX_Filter_DustScratch)(h, 0, 3, 0); },
         {111111111u}},
        {"mosaic sampling of a 1-bit page",
         1,
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, 0, 2, 2, 0); },
         {333333333u, 666666666u}},
        {"mosaic averaging of a palette page",
         8,
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, 0, 2, 2, 1); },
         {500000000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        image.Add(c.bits, 6, 5, 0, c.bits == 1 ? std::vector<uint32_t>{kWhite, 0, kWhite} : Colours(30, 3));
        tvxtest::ProgressRecorder host;
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
        ASSERT_EQ(0, c.call(image.handle()));
        for (uint32_t end : c.ends)
            EXPECT_NE(host.calls.end(), std::find(host.calls.begin(), host.calls.end(), std::make_pair(2, end))) << end;
        EXPECT_EQ(std::make_pair(3, 1000000000u), host.calls.back());
    }
}

TEST(CustomFilter, ReportsEachInteriorRowThenTheBorders) {
    // 3 x 3 on 6 x 10: 8 interior rows and three border steps, 11 steps of
    // the page's one stage.
    Image image;
    image.Add(24, 6, 10, 0, Colours(60, 4));
    tvxtest::ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
    ASSERT_EQ(0, TVX(TVX_CustomFilter)(image.handle(), 0, 3, kBox, 9, 0));
    std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 1000000000u}, {2, 0}};
    for (uint32_t k = 1; k <= 10; ++k) expected.emplace_back(2, static_cast<uint32_t>(k * 1000000000ull / 11));
    expected.emplace_back(2, 1000000000u);
    expected.emplace_back(3, 1000000000u);
    EXPECT_EQ(expected, host.calls);
}

TEST(NeighbourhoodFilters, CancelledPagesKeepTheirFormatExceptAfterTheOrderStatisticsConversion) {
    // A palette page cancelled inside the convolution stays a palette page.
    {
        Image image;
        image.Add(8, 6, 5, 0, Colours(30, 5));
        const std::vector<uint32_t> before = image.Pixels(0);
        // Refused at the first report of the filtering half.
        Image twin;
        twin.Add(8, 6, 5, 0, Colours(30, 5));
        tvxtest::ProgressRecorder probe;
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(twin.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&probe)));
        ASSERT_EQ(0, TVX(TVX_StandardFilter)(twin.handle(), 0, 0));
        size_t refuse = 0;
        while (refuse < probe.calls.size() && probe.calls[refuse].second <= 500000000u) ++refuse;
        ASSERT_LT(refuse + 2, probe.calls.size());
        tvxtest::ProgressRecorder host;
        host.cancelAt = refuse;
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
        EXPECT_EQ(TVX_CANCELLED, TVX(TVX_StandardFilter)(image.handle(), 0, 0));
        EXPECT_EQ(256, image.TableSize(0));
        EXPECT_EQ(before, image.Pixels(0));
    }
    // Cancelled when its conversion or its padded copy is done, a palette
    // page is 24-bit with its colours unfiltered. The conversion ends at
    // 200,000,000, which its last row reports first and its end call
    // second; the padded copy ends at 400,000,000.
    const std::pair<uint32_t, int> refusals[] = {{200000000u, 2}, {400000000u, 1}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.first);
        Image image;
        image.Add(8, 6, 5, 0, Colours(30, 5));
        const std::vector<uint32_t> before = image.Pixels(0);
        tvxtest::ProgressRecorder probe;
        Image twin;
        twin.Add(8, 6, 5, 0, Colours(30, 5));
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(twin.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&probe)));
        ASSERT_EQ(0, TVX(TVX_Filter_Median)(twin.handle(), 0, 1));
        auto refused = probe.calls.begin();
        for (int n = 0; n < refusal.second; ++n) {
            if (n) ++refused;
            refused = std::find(refused, probe.calls.end(), std::make_pair(2, refusal.first));
            ASSERT_NE(probe.calls.end(), refused);
        }
        tvxtest::ProgressRecorder host;
        host.cancelAt = static_cast<size_t>(refused - probe.calls.begin());
        ASSERT_EQ(
            0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
        EXPECT_EQ(TVX_CANCELLED, TVX(TVX_Filter_Median)(image.handle(), 0, 1));
        EXPECT_EQ(0, image.TableSize(0));
        EXPECT_EQ(before, image.Pixels(0));
    }
}

TEST(NeighbourhoodFilters, NameResolutionAndTextFieldsStay) {
    const std::function<TVX_RESULT(TVX_IMAGE)> calls[] = {
        [](TVX_IMAGE h) { return TVX(TVX_CustomFilter)(h, 0, 3, kBox, 9, 0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Despeckle)(h, 0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, 0, 3, 3, 1); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Mosaic)(h, 0, 3, 3, 0); },
    };
    for (int32_t bits : {1, 8, 24})
        for (const auto& call : calls) {
            Image image;
            image.Add(bits, 7, 4, kWhite, {0, kWhite, 0});
            ASSERT_EQ(0, TVX(TVX_SetPageName)(image.handle(), 0, "scan 12"));
            ASSERT_EQ(0, TVX(TVX_SetDPI)(image.handle(), 0, 300, 150));
            ASSERT_EQ(0, TVX(TVX_SetTextField)(image.handle(), 0, 3, "archive"));
            ASSERT_EQ(0, call(image.handle()));
            char text[32] = {};
            EXPECT_FALSE(TVX_FAILED(TVX(TVX_GetPageName)(image.handle(), 0, text, sizeof text)));
            EXPECT_STREQ("scan 12", text);
            int32_t dpiX = 0, dpiY = 0;
            EXPECT_EQ(0, TVX(TVX_GetDPI)(image.handle(), 0, &dpiX, &dpiY));
            EXPECT_EQ(std::make_pair(300, 150), std::make_pair(dpiX, dpiY));
            EXPECT_FALSE(TVX_FAILED(TVX(TVX_GetTextField)(image.handle(), 0, 3, text, sizeof text)));
            EXPECT_STREQ("archive", text);
        }
}

TEST(NeighbourhoodFilters, AnImageWithoutPagesFails) {
    Image image;
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_StandardFilter)(image.handle(), -1, 0));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Filter_Despeckle)(image.handle(), -1));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Filter_Mosaic)(image.handle(), -1, 2, 2, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Filter_Mosaic)(image.handle(), 0, 2, 2, 0));
}

}  // namespace
