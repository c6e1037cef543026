// Colour queries and edits through the exported functions: what the host
// sees of each page afterwards (pixels, colour tables, counts), the page
// walk, progress and the refused arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

// Windows colour values.
constexpr uint32_t kRed = 0x0000FFu, kGreen = 0x00FF00u, kBlue = 0xFF0000u, kWhite = 0xFFFFFFu;

// The library's grey rule, from its definition.
uint32_t GreyOf(uint32_t windowsColour) {
    const uint32_t r = windowsColour & 0xFF, g = (windowsColour >> 8) & 0xFF, b = (windowsColour >> 16) & 0xFF;
    const uint32_t level = (306 * r + 601 * g + 117 * b) >> 10;
    return level * 0x010101u;
}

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
            for (int32_t x = 0; x < w; ++x) out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    // The colour table as the host reads it (empty for Rgb24 pages).
    std::vector<uint32_t> Palette(int32_t page) const {
        std::vector<uint32_t> table(256);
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

static const tvxtest::HandleCallRegistration kColourEditCalls(
    {
        {"TVX_ToGrayscale", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ToGrayscale)(h, 0); }},
    },
    {
        {"TVX_ToGrayscale", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ToGrayscale)(v, page); }},
    });

TEST(ToGrayscale, EveryFormatBecomesTheGreyOfItsColours) {
    const std::vector<uint32_t> colours = {kRed, kGreen, kBlue, kWhite, 0x123456u, 0x808080u};
    Image image;
    image.Add(24, 3, 2, 0, colours);
    image.Add(8, 3, 2, 0x204060u, colours);
    image.Add(1, 9, 1, 0x102030u, {0x102030u, 0xF0E0D0u, 0xF0E0D0u});
    std::vector<std::vector<uint32_t>> before;
    for (int32_t page = 0; page < 3; ++page) before.push_back(image.Pixels(page));

    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), -1));
    for (int32_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(GreyRamp(), image.Palette(page));
        const std::vector<uint32_t> after = image.Pixels(page);
        ASSERT_EQ(before[static_cast<size_t>(page)].size(), after.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(GreyOf(before[static_cast<size_t>(page)][i]), after[i]) << i;
    }
    // A grey page is left as it is.
    const std::vector<uint32_t> grey = image.Pixels(0);
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 0));
    EXPECT_EQ(grey, image.Pixels(0));
}

TEST(ToGrayscale, OnePageOrEveryPageWithOneStageEach) {
    Image image;
    for (int i = 0; i < 3; ++i) image.Add(24, 4, 4, kRed);
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 1));
    EXPECT_EQ(0u, image.Palette(0).size());
    EXPECT_EQ(256u, image.Palette(1).size());
    EXPECT_EQ(0u, image.Palette(2).size());

    tvxtest::ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), -1));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(std::make_pair(1, 999999999u), host.calls.front());
    EXPECT_EQ(std::make_pair(3, 999999999u), host.calls.back());
    // Each page's stage ends at its third of the total.
    for (uint32_t end : {333333333u, 666666666u})
        EXPECT_NE(host.calls.end(), std::find(host.calls.begin(), host.calls.end(), std::make_pair(2, end))) << end;

    // Cancelled during the second page: the first stays grey, the rest as they were.
    Image second;
    for (int i = 0; i < 3; ++i) second.Add(24, 4, 4, kBlue);
    tvxtest::ProgressRecorder cancel;
    cancel.cancelAt = 8;  // start, page 0 (stage start, 4 rows, end), page 1's stage start
    ASSERT_EQ(0, TVX(TVX_SetCallback)(second.handle(), &tvxtest::ProgressRecorder::Callback,
                                      tvxtest::UserValue(&cancel)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_ToGrayscale)(second.handle(), -1));
    EXPECT_EQ(256u, second.Palette(0).size());
    EXPECT_EQ(0u, second.Palette(1).size());
    EXPECT_EQ(0u, second.Palette(2).size());
    EXPECT_EQ(4, cancel.calls.back().first);
}

TEST(ToGrayscale, AnImageWithoutPagesFails) {
    Image image;
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_ToGrayscale)(image.handle(), -1));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ToGrayscale)(image.handle(), 0));
}

}  // namespace
