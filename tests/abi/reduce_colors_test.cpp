// TVX_ReduceColors through the export: argument checks before any progress,
// the walk from the last page over two stages per page, pages of the test
// plug-in's files (grey and 24-bit pages with exact pixels), black and white.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "test_format_files.h"
#include "tvx_loader.h"

namespace {

using namespace tvxtest;

const HandleCallRegistration kReduceCalls(
    {{"TVX_ReduceColors", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ReduceColors)(h, 0, 16, 0, 0); }}},
    {{"TVX_ReduceColors", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ReduceColors)(v, page, 16, 0, 0); }}});

struct ImageGuard {
    explicit ImageGuard(TVX_RESULT handle) : image(handle) {}
    ~ImageGuard() {
        if (!TVX_FAILED(image)) TVX(TVX_RemoveImage)(image);
    }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    TVX_RESULT image;
};

// Rgb24 test pages: pixels given as Windows colour values, one row each.
TestPage RgbRow(const std::vector<uint32_t>& colours) {
    TestPage page = MakeTestPage(3, static_cast<uint32_t>(colours.size()), 1);
    for (std::size_t x = 0; x < colours.size(); ++x) {
        page.rows[3 * x] = static_cast<uint8_t>(colours[x] >> 16);     // blue
        page.rows[3 * x + 1] = static_cast<uint8_t>(colours[x] >> 8);  // green
        page.rows[3 * x + 2] = static_cast<uint8_t>(colours[x]);       // red
    }
    return page;
}

TVX_RESULT Read(const std::vector<TestPage>& pages) {
    const std::string file = TestFile("TPB1", pages);
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// Entries the page shows: 0 for 24-bit pages, 256 for 8-bit ones.
int32_t PaletteSize(TVX_IMAGE image, int32_t page) {
    int32_t count = 0;
    return TVX_FAILED(TVX(TVX_GetPalette)(image, page, nullptr, &count)) ? -1 : count;
}

TEST(ReduceColorsExport, CountsOutsideTwoTo256AreRefusedBeforeAnyProgress) {
    ImageGuard image(Read({RgbRow({0x102030, 0x405060})}));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.image, &ProgressRecorder::Callback, UserValue(&host)));
    for (int32_t count : {1, 0, -1, 257, 100000})
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReduceColors)(image.image, 0, count, 0, 0)) << count;
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReduceColors)(image.image, 1, 16, 0, 0));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(0, PaletteSize(image.image, 0));
    EXPECT_EQ(0x405060, TVX(TVX_GetPixel)(image.image, 0, 1, 0));
}

TEST(ReduceColorsExport, AnImageWithoutPagesFailsAndARefusedSyncIsBusy) {
    ImageGuard empty(TVX(TVX_CreateEmptyImage)());
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_ReduceColors)(empty.image, -1, 16, 0, 0));
    ImageGuard image(Read({RgbRow({0x102030})}));
    SyncRecorder sync;
    sync.answer = 0;
    ASSERT_EQ(0, TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync)));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_ReduceColors)(image.image, 0, 16, 0, 0));
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    EXPECT_EQ(0, PaletteSize(image.image, 0));
}

// Three pages: 2, then 1, then 0, each over two stages of the six, the
// conversion's stage and the reduction's (one step). A 24-bit page is its own
// conversion, so its first stage is reported as done at once.
TEST(ReduceColorsExport, EveryPageFromTheLastOverTwoStagesEach) {
    ImageGuard image(Read({RgbRow({0x0000FF, 0x00FF00}), RgbRow({0xFF0000}), RgbRow({0x808080, 0x101010})}));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.image, &ProgressRecorder::Callback, UserValue(&host)));
    ASSERT_EQ(0, TVX(TVX_ReduceColors)(image.image, -1, 16, 0, 0));
    const uint32_t u = 1000000000u / 6;
    std::vector<std::pair<int32_t, uint32_t>> expected{{1, 6 * u}};
    for (uint32_t k = 0; k < 3; ++k) {
        expected.insert(expected.end(), {{2, (2 * k + 1) * u}, {2, 0}, {2, (2 * k + 2) * u}, {2, (2 * k + 2) * u}});
    }
    expected.emplace_back(3, 6 * u);
    EXPECT_EQ(expected, host.calls);
    for (int32_t page = 0; page < 3; ++page) EXPECT_EQ(256, PaletteSize(image.image, page));
    EXPECT_EQ(0x00FF00, TVX(TVX_GetPixel)(image.image, 0, 1, 0));
    EXPECT_EQ(0xFF0000, TVX(TVX_GetPixel)(image.image, 1, 0, 0));
    EXPECT_EQ(0x101010, TVX(TVX_GetPixel)(image.image, 2, 1, 0));

    // Cancelled once two or four of the six stages are done: the last page,
    // then the last two, were reduced first.
    for (uint32_t stages : {2u, 4u}) {
        ImageGuard again(Read({RgbRow({0x0000FF}), RgbRow({0xFF0000}), RgbRow({0x808080})}));
        ProgressRecorder refusing;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(again.image, &ProgressRecorder::Callback, UserValue(&refusing)));
        // The report of the end of the stage is the last one answered.
        refusing.cancelAt = 1 + 4 * (stages / 2) - 1;
        EXPECT_EQ(TVX_CANCELLED, TVX(TVX_ReduceColors)(again.image, -1, 16, 0, 0));
        EXPECT_EQ(std::make_pair(4, stages * u), refusing.calls.back());
        for (int32_t page = 0; page < 3; ++page)
            EXPECT_EQ(page >= 3 - static_cast<int32_t>(stages / 2) ? 256 : 0, PaletteSize(again.image, page))
                << stages << " stages, page " << page;
    }
}

TEST(ReduceColorsExport, ACancelledStartChangesNothing) {
    ImageGuard image(Read({RgbRow({0x0000FF, 0x00FF00})}));
    ProgressRecorder host;
    host.cancelAt = 0;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.image, &ProgressRecorder::Callback, UserValue(&host)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_ReduceColors)(image.image, 0, 16, 1, 0));
    ASSERT_EQ(2u, host.calls.size());
    EXPECT_EQ(4, host.calls[1].first);
    EXPECT_EQ(0, PaletteSize(image.image, 0));
}

// Grey pages keep their greys when they fit: each pixel's colour is its grey.
TEST(ReduceColorsExport, AGreyPageKeepsItsGreys) {
    TestPage grey = MakeTestPage(1, 5, 3, 0);
    const uint8_t levels[] = {2, 60, 61, 200, 255};
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x) grey.rows[y * TestStride(1, 5) + x] = levels[(x + y) % 5];
    for (uint32_t i = 0; i < 256; ++i) grey.colours.push_back(i * 0x010101u);
    ImageGuard image(Read({grey}));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ASSERT_EQ(0, TVX(TVX_ReduceColors)(image.image, 0, 256, 0, 0));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(static_cast<int32_t>(levels[(x + y) % 5] * 0x010101u), TVX(TVX_GetPixel)(image.image, 0, x, y));
    // Two colours, a tree of depth 2: 2, 60 and 61 share a cell, 200 and 255
    // the other; three pixels each, means rounded: (369 + 4) / 9 = 41 and
    // (1365 + 3) / 6 = 228.
    ASSERT_EQ(0, TVX(TVX_ReduceColors)(image.image, 0, 2, 0, 0));
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(levels[x] < 128 ? 0x292929 : 0xE4E4E4, TVX(TVX_GetPixel)(image.image, 0, x, 0)) << x;
}

// Black and white: entry 0 black, entry 1 white, index 0 the darker pixels.
TEST(ReduceColorsExport, BlackAndWhiteOfDarkBlueAndLightYellow) {
    const uint32_t darkBlue = 0x800000, lightYellow = 0x80FFFF, grey128 = 0x808080, blue = 0xFF0000;
    struct Case {
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {{darkBlue, lightYellow, lightYellow, darkBlue}, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}},
        {{grey128, blue, grey128}, {0xFFFFFF, 0x000000, 0xFFFFFF}},  // the lighter colour is entry 0 before
        {{darkBlue, darkBlue}, {0x000000, 0x000000}},
        {{0xF0F0F0}, {0xFFFFFF}},
    };
    for (const Case& c : cases)
        for (int32_t dither : {0, 1}) {
            ImageGuard image(Read({RgbRow(c.pixels)}));
            ASSERT_EQ(0, TVX(TVX_ReduceColors)(image.image, 0, 2, dither, 1));
            EXPECT_EQ(0x000000, TVX(TVX_GetPaletteItem)(image.image, 0, 0));
            EXPECT_EQ(0xFFFFFF, TVX(TVX_GetPaletteItem)(image.image, 0, 1));
            for (std::size_t x = 0; x < c.pixels.size(); ++x)
                EXPECT_EQ(static_cast<int32_t>(c.expected[x]),
                          TVX(TVX_GetPixel)(image.image, 0, static_cast<int32_t>(x), 0))
                    << "pixel " << x << " dither " << dither;
        }
}

}  // namespace
