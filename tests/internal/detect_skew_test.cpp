// The skew measurement against a model of its definition (line sums taken
// pixel by pixel, the same coarse and fine search), on random pictures and
// on synthetic text pages drawn at known angles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "colour/gray_level.h"
#include "geometry/rotate/detect_skew.h"
#include "geometry/rotate/rounded_trig.h"
#include "page_builders.h"

namespace {

using tvx::Page;

// A Gray8 picture as the measurement sees it.
struct Grey {
    std::int32_t width, height;
    std::vector<std::uint8_t> pixels;
    // Rows lie one after another without padding, so the index is y * width + x. The range is not
    // checked.
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reduces a page to one grey byte per pixel so that the model need not know about formats. Mono1
// goes through the page's two colours and Rgb24 is stored blue, green, red. Other formats are
// copied as they are, which is right only when the byte is itself the grey level, as with the ramp
// GreyPage sets.
Grey GreyOf(const Page& page) {
    Grey g{page.Width(), page.Height(), std::vector<std::uint8_t>(static_cast<std::size_t>(page.Width()) * page.Height())};
    for (std::int32_t y = 0; y < g.height; ++y)
        for (std::int32_t x = 0; x < g.width; ++x) {
            const std::uint8_t* row = page.Row(y);
            std::uint8_t v;
            switch (page.format) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
            case tvx::kMono1: v = tvx::GrayLevel(page.colours[(row[x / 8] >> (7 - x % 8)) & 1]); break;
            case tvx::kRgb24: v = tvx::GrayLevel(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: v = row[x];
            }
            g.pixels[static_cast<std::size_t>(y) * g.width + x] = v;
        }
    return g;
}

// Score(a): lines rising by a; line r holds pixel (x, trunc((W - x) t +
// 0.5) + r) of every column; r runs over -e .. H - 1 (t >= 0) or 0 .. H - 1
// + e; entries are sums over W x 255; the score sums squared differences of
// neighbouring entries. A picture whose rounded mean exceeds 128 counts
// 255 - v.
double ModelScore(const Grey& g, double degrees) {
    double sum = 0;
    for (std::uint8_t v : g.pixels) sum += v;
    // A mean of 128.4 rounds to 128 and is not inverted, while 128.5 rounds to 129 and is.
    const bool invert = std::trunc(sum / (static_cast<double>(g.width) * g.height) + 0.5) > 128;
    const double t = tvx::RoundedTan(degrees * tvx::kPi / 180.0);
    // The number of extra lines the slope needs. A picture 40 wide and 33 high at 45 degrees gives
    // 40, so there are 73 lines, the first being -40.
    const std::int64_t e = static_cast<std::int64_t>(std::trunc(g.width * std::fabs(t) + 0.5));
    const std::int64_t firstLine = t >= 0 ? -e : 0;
    std::vector<std::uint64_t> lines(static_cast<std::size_t>(e + g.height), 0);
    for (std::int32_t x = 0; x < g.width; ++x) {
        // Truncation goes towards zero, so rising and falling angles are not mirror images. With
        // width 40, column 0 is shifted by 40 at 45 degrees (40.5 cut) but by -39 at -45 degrees
        // (-39.5 cut).
        const std::int64_t o = static_cast<std::int64_t>(std::trunc((g.width - x) * t + 0.5));
        for (std::int32_t y = 0; y < g.height; ++y) {
            const std::int64_t k = y - o - firstLine;  // line r = y - o
            EXPECT_TRUE(k >= 0 && k < static_cast<std::int64_t>(lines.size()));
            lines[static_cast<std::size_t>(k)] += invert ? 255 - g.at(x, y) : g.at(x, y);
        }
    }
    double score = 0;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        // Each sum is divided before subtracting. The tests compare scores for exact equality, so
        // even a rearrangement that is equal on paper could round differently and fail.
        const double d = lines[k] / (g.width * 255.0) - lines[k - 1] / (g.width * 255.0);
        score += d * d;
    }
    return score;
}

// First tries whole degrees from -30 to 30, then halves the step from 0.5 down to 0.015625, six
// rounds in all. A candidate must score strictly higher, so a tie keeps the earlier angle, and a
// picture that scores 0 everywhere stays at 0 degrees.
double ModelSearch(const Grey& g) {
    double best = 0, bestScore = 0;
    for (int a = -30; a <= 30; ++a) {
        const double s = ModelScore(g, a);
        if (s > bestScore) best = a, bestScore = s;
    }
    for (double step = 0.5; step >= 0.01; step /= 2) {
        // Both neighbours are taken around the angle the round began with. Using best directly
        // would shift the second one whenever the first had just won.
        const double centre = best;
        const double below = ModelScore(g, centre - step);
        if (below > bestScore) best = centre - step, bestScore = below;
        const double above = ModelScore(g, centre + step);
        if (above > bestScore) best = centre + step, bestScore = above;
    }
    return best;
}

// Pixel values run from bias to bias + 119, capped at 255. The same seed gives the same picture.
std::unique_ptr<Page> GreyPage(std::int32_t width, std::int32_t height, std::uint32_t seed, int bias) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, tvx::kGray8, width, height);
    tvxtest::Lcg rng(seed);
    tvxtest::FillRandom(*page, rng);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const int v = static_cast<int>(rng.Below(120)) + bias;
            page->Row(y)[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    tvx::FillGreyRamp(page->colours);
    return page;
}

TEST(DetectSkew, ScoresEqualTheModelOnDarkAndLightPictures) {
    struct Case {
        std::int32_t width, height;
        int bias;  // 0: dark picture; 150: light, measured inverted
    };
    // With bias 0 no value exceeds 119, and with 140 or 150 none is below 140. The mean is thus
    // surely on the expected side of 128, whatever the random numbers are.
    const Case cases[] = {{1, 1, 0}, {17, 3, 150}, {40, 33, 0}, {63, 70, 150}, {100, 20, 140}};
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        auto page = GreyPage(c.width, c.height, seed++, c.bias);
        const Grey g = GreyOf(*page);
        tvx::SkewProfile profile;
        ASSERT_EQ(tvx::kOk, profile.Prepare(c.width, c.height, page->bits, page->stride));
        EXPECT_EQ(c.bias > 128, profile.Inverted());
        // Both zeros must take the branch for non-negative slopes. 29.984375 is 30 less the finest
        // step of the search, and 45 degrees lies outside the range searched.
        for (double a : {0.0, -0.0, 1.0, -1.0, 7.25, -13.5, 29.984375, -30.0, 45.0, -45.0})
            EXPECT_EQ(ModelScore(g, a), profile.Score(a)) << c.width << "x" << c.height << " at " << a;
    }
}

// A page of text: rows of glyphs (dark strokes 10 rows high, gaps between
// letters and words) along baselines that rise to the right by `degrees`.
std::unique_ptr<Page> TextPage(std::int32_t format, double degrees, std::uint32_t seed) {
    // Eight baselines from row 30 to row 296. The slope turns about the middle column, so there
    // the text sits at its nominal height and the ends move up or down by equal amounts.
    const std::int32_t width = 640, height = 320;
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    page->colours[0] = tvx::ColourEntry{0, 0, 0, 0};
    page->colours[1] = tvx::ColourEntry{255, 255, 255, 0};
    page->header.clrUsed = format == tvx::kMono1 ? 2 : 0;
    tvxtest::Lcg rng(seed);
    const double rise = std::tan(degrees * tvx::kPi / 180.0);
    std::vector<bool> ink(static_cast<std::size_t>(width) * height, false);
    for (std::int32_t line = 0; line < 8; ++line) {
        const double baseline = 30 + 38 * line;
        std::int32_t x = 20;
        while (x < width - 30) {
            const std::int32_t letters = 2 + static_cast<std::int32_t>(rng.Below(7));
            for (std::int32_t l = 0; l < letters && x < width - 30; ++l) {
                const std::int32_t glyph = 4 + static_cast<std::int32_t>(rng.Below(4));
                // Each column uses three bits, one each for rows 0-3, 4-7 and 8-9 above the
                // baseline. The widest glyph has 7 columns and needs bits 0 to 20, so the
                // remainder by 24 never repeats a pattern within a glyph.
                const std::uint32_t shape = rng.Next();
                for (std::int32_t gx = 0; gx < glyph; ++gx, ++x) {
                    const double y0 = baseline - (x - width / 2) * rise;
                    for (std::int32_t gy = 0; gy < 10; ++gy) {
                        // A stroke pattern per glyph: some columns full, others
                        // only at the top, middle or bottom.
                        const bool on = (shape >> ((gx * 3 + gy / 4) % 24)) & 1;
                        const std::int32_t y = static_cast<std::int32_t>(std::floor(y0)) - gy;
                        if (on && y >= 0 && y < height) ink[static_cast<std::size_t>(y) * width + x] = true;
                    }
                }
                // Letters are 2 columns apart; with the 9 added after the last one, words are 11
                // apart.
                x += 2;
            }
            x += 9;
        }
    }
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const bool dark = ink[static_cast<std::size_t>(y) * width + x];
            std::uint8_t* row = page->Row(y);
            if (format == tvx::kMono1) {
                // Colour 1 is white, so only light pixels set their bit. Dark ones are left alone,
                // which relies on the row having started as zeros.
                if (!dark) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            } else {
                // All three channels are equal, so their order does not matter.
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = dark ? 30 : 250;
            }
        }
    return page;
}

TEST(DetectSkew, TextPagesRisingAndFallingAreMeasuredAsTheModelAndTheDrawing) {
    for (std::int32_t format : {tvx::kRgb24, tvx::kMono1})
        for (double drawn : {2.3, -1.7}) {
            auto page = TextPage(format, drawn, 7);
            // A value no search can return, so a result that was never written fails the checks.
            double measured = 99;
            ASSERT_EQ(tvx::kOk, tvx::MeasurePageSkew(*page, &tvxtest::NoProgress, nullptr, measured));
            // Two separate checks: the result must equal the model's search exactly, and it must
            // also lie within 0.15 degrees of the drawn slope. The second would catch a mistake
            // shared by model and measurement, such as a reversed sign.
            EXPECT_EQ(ModelSearch(GreyOf(*page)), measured) << "format " << format << " drawn " << drawn;
            EXPECT_NEAR(drawn, measured, 0.15) << "format " << format;
        }
}

TEST(DetectSkew, AWhiteOrEmptyPictureMeasuresZero) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, tvx::kGray8, 200, 50);
    // By the model's rule an all-white picture is inverted and every line sums to 0, so no angle
    // beats 0. Without inversion the slanted lines that leave the picture would differ in sum and
    // produce a score.
    std::memset(page->bits, 255, static_cast<std::size_t>(page->imageSize));
    double degrees = 99;
    ASSERT_EQ(tvx::kOk, tvx::DetectSkew(200, 50, page->bits, page->stride, degrees));
    EXPECT_EQ(0.0, degrees);
    ASSERT_EQ(tvx::kOk, tvx::DetectSkew(0, 0, nullptr, 0, degrees));
    EXPECT_EQ(0.0, degrees);
}

TEST(DetectSkew, ACopyThatCannotBeHadIsOutOfMemory) {
    auto page = GreyPage(64, 64, 3, 0);
    tvx::MemFailAfter(0);
    double degrees = 99;
    const tvx::ResultCode r = tvx::DetectSkew(64, 64, page->bits, page->stride, degrees);
    // Allocation failures are switched off again before the result is checked, so they do not
    // carry over into later tests.
    tvx::MemFailAfter(-1);
    EXPECT_EQ(tvx::OutOfMemory, r);
}

}  // namespace
