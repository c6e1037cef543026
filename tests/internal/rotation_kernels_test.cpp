// The shear and rotation kernels against the per-pixel model, on random
// small pages of every format, and the cases the model alone does not show:
// result formats, backgrounds per format, the worked 45-degree example,
// quarter turns, cancellation and memory failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>

#include "../support/geometry_fixtures.h"
#include "geometry/geometry_kernels.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_plan.h"
#include "geometry/rotate/rounded_trig.h"
#include "page_builders.h"
#include "rotation_model.h"

namespace {

using geomtest::GoOn;
using tvx::Page;
using tvx::TableColour;
using tvxtest::Lcg;

// A page of the format with random pixels (padding included). Palette8
// pages use `colours` entries, every pixel below that count; Mono1 pages two
// random colours; Gray8 pages the grey ramp.
std::unique_ptr<Page> MakePage(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed,
                               std::uint32_t colours = 256) {
    // The seed alone decides the content, so a caller that repeats the same arguments gets the
    // same page again.
    Lcg rng(seed);
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    tvxtest::FillRandom(*page, rng);
    // The table gets random entries whatever the format, and the switch then settles how many of
    // them count. For Gray8 the ramp has to come after this loop, because it replaces these
    // entries.
    for (auto& entry : page->colours)
        entry = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                 static_cast<std::uint8_t>(rng.Next()), 0};
    switch (format) {
    case tvx::kMono1: page->header.clrUsed = 2; break;
    case tvx::kGray8:
        tvx::FillGreyRamp(page->colours);
        page->header.clrUsed = 256;
        break;
    case tvx::kPalette8:
        page->header.clrUsed = colours;
        // FillRandom left pixel values up to 255, so the visible ones are drawn again below
        // `colours`. Otherwise a pixel could name an entry at or past clrUsed, which is where a
        // kernel may append the background. The padding keeps its random bytes.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) page->Row(y)[x] = static_cast<std::uint8_t>(rng.Below(colours));
        break;
    default: page->header.clrUsed = 0;
    }
    return page;
}

// The model works on packed colour numbers rather than TableColour, so backgrounds pass through
// here on their way into it.
std::uint32_t Model(TableColour c) { return c.Rgb(); }

// The pair steers the format rules: three equal channels let a sheared Gray8 page stay Gray8,
// while the unequal channels of kColoured force it to Rgb24.
const TableColour kGrey(0x40, 0x40, 0x40);
const TableColour kColoured(0x10, 0x80, 0xF0);

struct Size {
    std::int32_t width, height;
};
// No width is a multiple of 8, so Mono1 rows end inside a byte. The sizes with a single row or
// column cover shears along that direction, where one line has nothing to move against and the
// extent is 0.
const Size kSizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 1}, {5, 3}, {13, 9}, {17, 24}, {33, 12}, {130, 5}};
// Indexed directly by format, so the order must follow the format constants from kMono1 to kRgb24,
// which the loops below also step through one by one.
const char* const kFormatNames[] = {"Mono1", "Gray8", "Palette8", "Rgb24"};

// The format a whole-pixel shear (or rotation that sheared) delivers.
std::int32_t WholePixelFormat(const Page& source, TableColour background, bool moved) {
    // This comes before the test of `moved` because a whole-pixel rotation of a Mono1 page gives
    // Palette8 even at 0 degrees.
    if (source.format == tvx::kMono1) return tvx::kPalette8;
    if (!moved) return source.format;
    if (source.format == tvx::kGray8)
        return background.Blue() == background.Green() && background.Green() == background.Red() ? tvx::kGray8
                                                                                                  : tvx::kRgb24;
    // Only a full table can force Rgb24. With 256 entries in use there is no index left for a new
    // colour, so the page stays Palette8 only if some entry already equals the background. With
    // fewer entries the background is appended, and the last return keeps the format.
    if (source.format == tvx::kPalette8 && source.header.clrUsed == 256) {
        for (std::uint32_t i = 0; i < 256; ++i)
            if (rotmodel::EntryColour(source.colours[i]) == background.Rgb()) return tvx::kPalette8;
        return tvx::kRgb24;
    }
    return source.format;
}

TEST(ShearKernels, EveryFormatDirectionAndModeMatchesTheModel) {
    // Angles are in thousandths of a degree, so 26565 gives a factor close to 0.5 and 45000 the
    // diagonal. 44999 and -44999 sit just beside the diagonal, where the smooth model puts the
    // factor through SnapDiagonal and the whole-pixel model does not.
    const std::int32_t angles[] = {0,     1,      -1,    100,   -700,   2000,  10000, -10000, 12345, 20000,
                                   -20000, 26565, 30000, -33333, 40000, 44999, -44999, 45000, -45000, 5001};
    // Factors whose lines move by exact fractions: 1/512 itself blends
    // nothing, whole shifts blend nothing.
    std::vector<double> factors = {1.0 / 512, -1.0 / 512, 3.0 / 512, 0.25, -0.5};
    for (std::int32_t angle : angles) factors.push_back(tvx::RoundedTan(tvx::DegreesToRadians(angle * 0.001)));
    // One seed is used per background, starting from an odd number, so kGrey falls on the odd
    // seeds with the full 256-entry table and kColoured on the even ones with 40 entries. The
    // rotation test starts at 100 and so pairs them the other way round. Another loop inside the
    // background loop, or a different start, changes which pairs are tried.
    std::uint32_t seed = 1;
    for (std::int32_t format = tvx::kMono1; format <= tvx::kRgb24; ++format)
        for (const Size& size : kSizes)
            for (double t : factors)
                for (bool horizontal : {false, true})
                    for (std::int32_t mode : {tvx::kWholePixels, tvx::kSmooth})
                        for (TableColour background : {kGrey, kColoured}) {
                            SCOPED_TRACE(::testing::Message()
                                         << kFormatNames[format] << " " << size.width << "x" << size.height << " factor "
                                         << t << (horizontal ? " horizontal" : " vertical") << " mode " << mode
                                         << " background " << std::hex << background.value);
                            // Palette8: a part-used table (the background is
                            // appended) and a full one (through Rgb24).
                            const std::uint32_t pageSeed = seed++;
                            auto source = MakePage(format, size.width, size.height, pageSeed, pageSeed % 2 ? 256 : 40);
                            // Taken before the kernel runs, so that the last check of the loop can
                            // show that the source was only read.
                            const std::vector<std::uint8_t> before = tvxtest::Snapshot(*source);
                            const auto& table = horizontal ? tvx::HorizontalShearKernels : tvx::VerticalShearKernels;
                            Page result;
                            ASSERT_EQ(tvx::kOk, table[tvx::ShearIndex(format, mode)](*source, result, {t, background},
                                                                                     &GoOn, nullptr));
                            const bool smooth = mode == tvx::kSmooth;
                            // The whole-pixel model takes the factor exactly as the kernel does;
                            // only the smooth one is given the snapped factor. Both sides are then
                            // compared as pictures, so a palette result and an Rgb24 result are
                            // judged by the same colours.
                            const rotmodel::Picture expected = rotmodel::Shear(
                                rotmodel::Of(*source), smooth ? rotmodel::SnapDiagonal(t) : t, horizontal, smooth,
                                Model(background));
                            EXPECT_TRUE(rotmodel::SamePicture(expected, rotmodel::Of(result)));
                            // `moved` is passed as true even for a factor of 0 or a page of one
                            // line: a shear kernel picks its format from the page and the
                            // background alone. A Gray8 page sheared by 0 on kColoured is
                            // therefore still expected as Rgb24.
                            EXPECT_EQ(smooth ? tvx::kRgb24 : WholePixelFormat(*source, background, true),
                                      result.format);
                            // The source's padding is random, so zeros here mean the kernel
                            // cleared the padding of its result instead of carrying bytes over.
                            EXPECT_TRUE(geomtest::PaddingIsZero(result));
                            EXPECT_EQ(before, tvxtest::Snapshot(*source)) << "source changed";
                        }
}

// The last line moves by |t| * (lines - 1). The extent is the whole part of that, plus one pixel
// if the fraction left is at least 1/512. For a negative factor the offset is the full movement,
// which keeps every line's start at or above 0; for a positive one it is 0.
TEST(ShearKernels, ExtentsOffsetsAndTheOneIn512Rule) {
    struct Case {
        double t;
        std::int32_t lines;
        std::int32_t extent;
        double offset;
    };
    // These are the factors of a 45-degree rotation: the tangent of half the angle for the first
    // and third shear, and the negated sine for the second.
    const double u45 = tvx::RoundedTan(tvx::DegreesToRadians(22.5));
    const double s45 = tvx::RoundedSin(tvx::DegreesToRadians(45.0));
    const Case cases[] = {
        {u45, 100, 42, 0.0},             // 41.007: the fraction counts
        {-s45, 142, 100, s45 * 141},     // 99.70, offset for a negative factor
        {u45, 200, 83, 0.0},             // 82.43
        {0.5, 1, 0, 0.0},                // one line moves nothing
        {0.0, 50, 0, 0.0},               // no factor moves nothing
        {1.0 / 1024, 3, 1, 0.0},         // a fraction of exactly 1/512 is a pixel
        {1.0 / 1024, 2, 0, 0.0},         // 1/1024 is not
        {-1.0 / 256, 129, 1, 0.5},       // 0.5, offset for a negative factor
        {1.0 + 1.0 / 512, 2, 2, 0.0},    // 1 + 1/512
        {-(1.0 + 1.0 / 1024), 2, 1, 1.0 + 1.0 / 1024},
    };
    for (const Case& c : cases) {
        const tvx::ShearSpan span = tvx::ShearExtent(c.t, c.lines);
        EXPECT_EQ(c.extent, span.extent) << c.t << " over " << c.lines;
        // The offset is compared exactly, not within a tolerance, so the kernel's product must
        // round to the same double as the expression in the table, such as s45 * 141.
        EXPECT_EQ(c.offset, span.offset) << c.t << " over " << c.lines;
    }
}

TEST(ShearKernels, FortyFiveDegreesMovesRowsByWholePixelsInBothModes) {
    for (std::int32_t mode : {tvx::kWholePixels, tvx::kSmooth})
        for (std::int32_t sign : {1, -1}) {
            auto source = MakePage(tvx::kRgb24, 5, 7, 3);
            // A rounded tangent of exactly 1 or -1 is what this test rests on: were it a hair off,
            // the smooth shear would blend neighbouring pixels and the plain copies expected below
            // would not match.
            const double t = tvx::RoundedTan(tvx::DegreesToRadians(sign * 45.0));
            Page result;
            ASSERT_EQ(tvx::kOk, tvx::HorizontalShearKernels[tvx::ShearIndex(tvx::kRgb24, mode)](
                                    *source, result, {t, kColoured}, &GoOn, nullptr));
            // Seven rows make six steps of one pixel each, hence an extent of 6 on top of the
            // width of 5.
            ASSERT_EQ(5 + 6, result.Width()) << "mode " << mode;
            for (std::int32_t y = 0; y < 7; ++y) {
                // With a positive factor row y starts at column y. With a negative one the offset
                // of 6 shifts all rows right, so row 0 starts at 6 and row 6 at 0, and no start
                // falls below 0.
                const std::int32_t start = sign > 0 ? y : 6 - y;
                for (std::int32_t x = 0; x < 11; ++x) {
                    const std::uint32_t want = x >= start && x < start + 5 ? rotmodel::ColourAt(*source, x - start, y)
                                                                           : kColoured.Rgb();
                    ASSERT_EQ(want, rotmodel::ColourAt(result, x, y)) << "mode " << mode << " sign " << sign << " ("
                                                                      << x << ", " << y << ")";
                }
            }
        }
}

TEST(ShearKernels, BackgroundsPerFormat) {
    const double t = tvx::RoundedTan(tvx::DegreesToRadians(20.0));
    for (const auto* table : {&tvx::VerticalShearKernels, &tvx::HorizontalShearKernels}) {
        // The flag also picks the pixel to probe. With a positive factor the last line moves
        // furthest: row 9 goes right by 9 * 0.364 = 3.28, leaving column 0 to the background, and
        // column 11 goes down by 11 * 0.364 = 4.004, leaving row 0 to it.
        const bool horizontal = table == &tvx::HorizontalShearKernels;
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        // One result page is handed to call after call while the format changes between Gray8,
        // Rgb24 and Palette8, so each kernel has to replace whatever the previous call left in it.
        Page result;
        // Gray8 with a grey background: its level, still Gray8 with the ramp.
        auto grey = MakePage(tvx::kGray8, 12, 10, 5);
        ASSERT_EQ(tvx::kOk, (*table)[tvx::ShearIndex(tvx::kGray8, 0)](*grey, result, {t, TableColour(0x77, 0x77, 0x77)},
                                                                      &GoOn, nullptr));
        EXPECT_EQ(tvx::kGray8, result.format);
        EXPECT_EQ(0x77, horizontal ? result.Row(9)[0] : result.Row(0)[11]);
        // The whole table is compared, since a Gray8 result is only right if its levels still go
        // through the same ramp.
        EXPECT_EQ(0, std::memcmp(grey->colours, result.colours, sizeof result.colours));
        // ... and with a coloured one it becomes Rgb24.
        ASSERT_EQ(tvx::kOk, (*table)[tvx::ShearIndex(tvx::kGray8, 0)](*grey, result, {t, kColoured}, &GoOn, nullptr));
        EXPECT_EQ(tvx::kRgb24, result.format);

        // Palette8 lacking the colour appends it as entry clrUsed.
        auto palette = MakePage(tvx::kPalette8, 12, 10, 6, 7);
        ASSERT_EQ(tvx::kOk,
                  (*table)[tvx::ShearIndex(tvx::kPalette8, 0)](*palette, result, {t, kColoured}, &GoOn, nullptr));
        EXPECT_EQ(tvx::kPalette8, result.format);
        // Seven colours were in use, at indexes 0 to 6, so the background lands at index 7 and the
        // count becomes 8. The seven old entries must keep their places, because the pixels still
        // refer to them by index.
        EXPECT_EQ(8u, result.header.clrUsed);
        EXPECT_EQ(kColoured.Rgb(), rotmodel::EntryColour(result.colours[7]));
        EXPECT_EQ(7, horizontal ? result.Row(9)[0] : result.Row(0)[11]);
        EXPECT_EQ(0, std::memcmp(palette->colours, result.colours, 7 * sizeof(tvx::ColourEntry)));
        // A colour already in the table is used as it is, the highest index
        // of a twice-held colour winning.
        palette->colours[2] = palette->colours[5] = tvx::ColourEntry{0x10, 0x80, 0xF0, 0};
        ASSERT_EQ(tvx::kOk,
                  (*table)[tvx::ShearIndex(tvx::kPalette8, 0)](*palette, result, {t, kColoured}, &GoOn, nullptr));
        // Nothing was appended, so the count stays at 7. Entries 2 and 5 both hold the background,
        // and the probe below expects 5.
        EXPECT_EQ(7u, result.header.clrUsed);
        EXPECT_EQ(5, horizontal ? result.Row(9)[0] : result.Row(0)[11]);
        // A full table without the colour: through Rgb24.
        auto full = MakePage(tvx::kPalette8, 12, 10, 7, 256);
        // Random entries could hold the background by chance, which would keep the page Palette8.
        // Filling all 256 with one other colour rules that out.
        for (auto& entry : full->colours) entry = tvx::ColourEntry{1, 2, 3, 0};
        ASSERT_EQ(tvx::kOk,
                  (*table)[tvx::ShearIndex(tvx::kPalette8, 0)](*full, result, {t, kColoured}, &GoOn, nullptr));
        EXPECT_EQ(tvx::kRgb24, result.format);

        // Mono1 becomes Palette8 with the background as a third colour.
        auto mono = MakePage(tvx::kMono1, 12, 10, 8);
        ASSERT_EQ(tvx::kOk, (*table)[tvx::ShearIndex(tvx::kMono1, 0)](*mono, result, {t, kColoured}, &GoOn, nullptr));
        EXPECT_EQ(tvx::kPalette8, result.format);
        // Entries 0 and 1 keep the two colours of the page, so the background takes index 2 and
        // the count becomes 3.
        EXPECT_EQ(3u, result.header.clrUsed);
        EXPECT_EQ(kColoured.Rgb(), rotmodel::EntryColour(result.colours[2]));
        // Every smooth shear ends in Rgb24.
        for (std::int32_t format = tvx::kMono1; format <= tvx::kRgb24; ++format) {
            auto page = MakePage(format, 12, 10, 9);
            ASSERT_EQ(tvx::kOk, (*table)[tvx::ShearIndex(format, 1)](*page, result, {t, kGrey}, &GoOn, nullptr));
            EXPECT_EQ(tvx::kRgb24, result.format) << kFormatNames[format];
        }
    }
}

TEST(ShearKernels, NameAndFieldsTravelWithThePage) {
    for (std::int32_t mode : {0, 1})
        for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kRgb24}) {
            // With kColoured as background, Mono1 and Gray8 pages change format in both modes, so
            // the name and the fields have to survive a conversion as well as the shear.
            auto page = MakePage(format, 9, 8, 10);
            ASSERT_EQ(tvx::kOk, page->SetName("scan"));
            ASSERT_EQ(tvx::kOk, page->fields.SetInteger(tvx::kTagDpiX, 300));
            Page result;
            ASSERT_EQ(tvx::kOk, tvx::VerticalShearKernels[tvx::ShearIndex(format, mode)](
                                    *page, result, {-0.3, kColoured}, &GoOn, nullptr));
            EXPECT_STREQ("scan", result.name);
            // An assertion rather than an expectation, because the next line dereferences what
            // Find returns.
            ASSERT_NE(nullptr, result.fields.Find(tvx::kTagDpiX));
            EXPECT_EQ(300u, result.fields.Find(tvx::kTagDpiX)->value);
        }
}

// A plan recomputed from the model's angles for the cases the issue names.
const std::int32_t kRotationAngles[] = {0,      360000, -360000, 1,      -1,      700,     10000,  -10000,
                                        30000,  44999,  45000,   -45000, 45001,   46000,   90000,  90001,
                                        -90000, 135000, 135001,  180000, 225000,  225001,  270000, 315000,
                                        -45001, 600000, 1234567, INT_MIN, INT_MAX};

TEST(RotateKernels, EveryFormatAndModeMatchesTheModel) {
    // An even start gives kGrey the 30-entry table and kColoured the full one, the reverse of the
    // shear test.
    std::uint32_t seed = 100;
    for (std::int32_t format = tvx::kMono1; format <= tvx::kRgb24; ++format)
        for (const Size& size : kSizes)
            for (std::int32_t angle : kRotationAngles)
                for (std::int32_t mode : {tvx::kWholePixels, tvx::kSmooth})
                    for (TableColour background : {kGrey, kColoured}) {
                        SCOPED_TRACE(::testing::Message()
                                     << kFormatNames[format] << " " << size.width << "x" << size.height << " angle "
                                     << angle << " mode " << mode << " background " << std::hex << background.value);
                        const std::uint32_t pageSeed = seed++;
                        auto source = MakePage(format, size.width, size.height, pageSeed, pageSeed % 2 ? 256 : 30);
                        const std::vector<std::uint8_t> before = tvxtest::Snapshot(*source);
                        Page result;
                        // The kernel and the model are both given angle * 0.001, the same double,
                        // so neither can differ by a rounding of the angle. INT_MIN and INT_MAX
                        // become about 2.1 million degrees either way and must reduce to the same
                        // residual on both sides.
                        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(format, mode)](
                                                *source, result, {angle * 0.001, background}, &GoOn, nullptr));
                        const rotmodel::Rotation expected = rotmodel::Rotate(
                            rotmodel::Of(*source), angle * 0.001, Model(background), mode == tvx::kSmooth);
                        EXPECT_TRUE(rotmodel::SamePicture(expected.picture, rotmodel::Of(result)));
                        // Quarter turns alone leave all three extents at 0. The background then
                        // does not enter the picture, and in whole-pixel mode every format but
                        // Mono1 is kept.
                        const bool sheared = expected.extents[0] || expected.extents[1] || expected.extents[2];
                        std::int32_t format0 = WholePixelFormat(*source, background, sheared);
                        // Smooth mode keeps the source's format only for a plain copy. A turn of
                        // 90 degrees shears nothing, yet it is expected as Rgb24 because the model
                        // does not count it as a copy.
                        if (mode == tvx::kSmooth) format0 = expected.copy ? format : tvx::kRgb24;
                        EXPECT_EQ(format0, result.format);
                        // Copies and half turns keep the source's bytes,
                        // padding included; sheared pages are new.
                        if (sheared) {
                            EXPECT_TRUE(geomtest::PaddingIsZero(result));
                        }
                        EXPECT_EQ(before, tvxtest::Snapshot(*source)) << "source changed";
                    }
}

// 100 x 100 at 45 degrees: sheared to 225 x 200 (extents 42, 100, 83), the
// bounding box 141.42 rounded up to 142, the width raised to 143 because
// 225 - 142 is odd, cut at (41, 29).
TEST(RotateKernels, TheWorkedFortyFiveDegreeExample) {
    tvx::RotationPlan plan;
    ASSERT_TRUE(tvx::PlanRotation(100, 100, 45.0, plan));
    // 45 degrees is still sheared directly, without a quarter turn first.
    EXPECT_EQ(0, plan.quarters);
    // Each extent feeds the next shear. The first widens 100 columns to 142; shearing those 142
    // columns adds 100 rows, making 200; shearing those 200 rows adds 83 columns, making 142 + 83
    // = 225.
    EXPECT_EQ(42, plan.shears[0].span.extent);
    EXPECT_EQ(100, plan.shears[1].span.extent);
    EXPECT_EQ(83, plan.shears[2].span.extent);
    EXPECT_EQ(225, plan.shearedWidth);
    EXPECT_EQ(200, plan.shearedHeight);
    EXPECT_TRUE(plan.crop);
    // The cut is centred: (225 - 143) / 2 = 41 and (200 - 142) / 2 = 29. With a width of 142 the
    // 83 spare columns could not be split evenly.
    EXPECT_EQ(41, plan.cropX);
    EXPECT_EQ(29, plan.cropY);
    EXPECT_EQ(143, plan.cropWidth);
    EXPECT_EQ(142, plan.cropHeight);
    for (std::int32_t mode : {tvx::kWholePixels, tvx::kSmooth}) {
        auto source = MakePage(tvx::kRgb24, 100, 100, 11);
        Page result;
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(tvx::kRgb24, mode)](*source, result, {45.0, kGrey},
                                                                                    &GoOn, nullptr));
        EXPECT_EQ(143, result.Width());
        EXPECT_EQ(142, result.Height());
        const rotmodel::Rotation expected =
            rotmodel::Rotate(rotmodel::Of(*source), 45.0, kGrey.Rgb(), mode == tvx::kSmooth);
        EXPECT_TRUE(rotmodel::SamePicture(expected.picture, rotmodel::Of(result))) << "mode " << mode;
    }
}

// Whole quarter turns are the quarter-turn kernels exactly; a residual too
// small to need a shear is the quarter turn too, with no crop beyond the
// page (90.001 degrees on 100 x 100 asks for a 102-pixel box).
TEST(RotateKernels, QuarterTurnsAndTinyResidualsAreTheTurnKernels) {
    struct Case {
        double degrees;
        std::int32_t turn;
    };
    // Angles that differ by 360 share a turn: 450 and -270 both count as 90. For 90.001 the
    // residual moves the last of 100 lines by about 99 * 0.0000175 = 0.0017 pixels, under the
    // 1/512 (0.00195) that would count as a pixel. A page twice as long would be sheared, so the
    // size matters here.
    const Case cases[] = {{90.0, 0}, {180.0, 1}, {-90.0, 2}, {270.0, 2}, {90.001, 0}, {-270.0, 0}, {450.0, 0}};
    for (std::int32_t format : {tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (const Case& c : cases) {
            auto source = MakePage(format, 100, 100, 12, 20);
            Page turned, rotated;
            ASSERT_EQ(tvx::kOk, tvx::QuarterTurnKernels[tvx::QuarterTurnIndex(format, c.turn)](
                                    *source, turned, &GoOn, nullptr));
            // kColoured would turn a sheared Gray8 page into Rgb24; with nothing sheared the
            // background must leave no trace.
            ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(format, 0)](
                                    *source, rotated, {c.degrees, kColoured}, &GoOn, nullptr));
            EXPECT_EQ(tvxtest::Snapshot(turned), tvxtest::Snapshot(rotated))
                << kFormatNames[format] << " " << c.degrees;
        }
}

TEST(RotateKernels, FortyFiveAndFourHundredFiveAgreeFortySixIsAQuarterTurnLess44) {
    for (std::int32_t mode : {0, 1}) {
        auto source = MakePage(tvx::kPalette8, 23, 17, 13, 12);
        Page a, b;
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, mode)](*source, a, {45.0, kGrey}, &GoOn,
                                                                                       nullptr));
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, mode)](*source, b, {405.0, kGrey},
                                                                                       &GoOn, nullptr));
        // 405 - 360 is exactly 45 in floating point, so the two runs must agree byte for byte and
        // not just closely.
        EXPECT_EQ(tvxtest::Snapshot(a), tvxtest::Snapshot(b));
        // 46 = a quarter turn of the source, then -44 (computed as 46 - 90).
        Page turned, rest, direct;
        ASSERT_EQ(tvx::kOk, tvx::QuarterTurnKernels[tvx::QuarterTurnIndex(tvx::kPalette8, tvx::kTurnAnticlockwise)](*source, turned, &GoOn, nullptr));
        // The kernel is picked for Palette8, so this relies on the quarter turn having kept the
        // page's format. 46.0 - 90.0 is exactly -44.
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, mode)](
                                turned, rest, {46.0 - 90.0, kGrey}, &GoOn, nullptr));
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, mode)](*source, direct, {46.0, kGrey},
                                                                                       &GoOn, nullptr));
        // Here the pictures are compared, not the bytes. The direct rotation must also arrive at
        // the same cropped size, although it starts from a 23 x 17 page and the other from the
        // turned one.
        EXPECT_TRUE(rotmodel::SamePicture(rotmodel::Of(rest), rotmodel::Of(direct))) << "mode " << mode;
    }
}

TEST(RotateKernels, ResultFormats) {
    struct Case {
        std::int32_t format, mode;
        double degrees;
        std::int32_t result;
    };
    // In smooth mode 0 and 360 degrees are copies and keep even Mono1, while 90 is not and gives
    // Rgb24. At 0.0001 degrees the last of 20 lines moves by about 0.00003 pixels, far below
    // 1/512, so that case is a copy too.
    const Case cases[] = {
        {tvx::kMono1, 0, 0.0, tvx::kPalette8},   {tvx::kMono1, 0, 10.0, tvx::kPalette8},
        {tvx::kMono1, 1, 0.0, tvx::kMono1},      {tvx::kMono1, 1, 360.0, tvx::kMono1},
        {tvx::kMono1, 1, 10.0, tvx::kRgb24},     {tvx::kPalette8, 1, 10.0, tvx::kRgb24},
        {tvx::kPalette8, 1, 90.0, tvx::kRgb24},  {tvx::kGray8, 0, 10.0, tvx::kGray8},
        {tvx::kGray8, 1, 0.0, tvx::kGray8},      {tvx::kPalette8, 0, 0.0, tvx::kPalette8},
        {tvx::kGray8, 1, 0.0001, tvx::kGray8},  // a residual that moves nothing on a small page
    };
    for (const Case& c : cases) {
        auto source = MakePage(c.format, 20, 20, 14, 16);
        Page result;
        ASSERT_EQ(tvx::kOk, tvx::RotateKernels[tvx::RotateIndex(c.format, c.mode)](*source, result, {c.degrees, kGrey},
                                                                                   &GoOn, nullptr));
        EXPECT_EQ(c.result, result.format) << kFormatNames[c.format] << " mode " << c.mode << " " << c.degrees;
    }
}

// A refused step anywhere inside leaves the destination empty and reports
// Cancelled; every refusal point is tried in turn.
TEST(RotationKernels, CancellationAtEveryProgressCall) {
    // The lambdas hide the different option types behind one signature. They capture nothing and
    // name their format again in the index, so that format must stay equal to the one listed
    // beside it, from which the source page is made.
    struct Kernel {
        const char* name;
        std::int32_t format;
        std::function<tvx::ResultCode(const Page&, Page&, tvx::ProgressFunction, void*)> run;
    };
    // 100 and -100 degrees split into a quarter turn and a residual of 10 degrees, so refusals
    // fall in the turn as well as in the shears after it.
    const Kernel kernels[] = {
        {"rotate whole", tvx::kMono1,
         [](const Page& s, Page& d, tvx::ProgressFunction p, void* c) {
             return tvx::RotateKernels[tvx::RotateIndex(tvx::kMono1, 0)](s, d, {100.0, kColoured}, p, c);
         }},
        {"rotate smooth", tvx::kPalette8,
         [](const Page& s, Page& d, tvx::ProgressFunction p, void* c) {
             return tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, 1)](s, d, {-100.0, kColoured}, p, c);
         }},
        {"shear vertical smooth", tvx::kGray8,
         [](const Page& s, Page& d, tvx::ProgressFunction p, void* c) {
             return tvx::VerticalShearKernels[tvx::ShearIndex(tvx::kGray8, 1)](s, d, {0.4, kColoured}, p, c);
         }},
        {"shear horizontal whole", tvx::kGray8,
         [](const Page& s, Page& d, tvx::ProgressFunction p, void* c) {
             return tvx::HorizontalShearKernels[tvx::ShearIndex(tvx::kGray8, 0)](s, d, {-0.4, kColoured}, p, c);
         }},
    };
    for (const Kernel& k : kernels) {
        auto source = MakePage(k.format, 9, 7, 15, 5);
        tvxtest::ProgressLog all;
        Page whole;
        // The first run refuses nothing. It yields the finished page to compare with and the list
        // of calls, whose length sets how many refusal points are tried.
        ASSERT_EQ(tvx::kOk, k.run(*source, whole, &tvxtest::ProgressLog::Call, &all)) << k.name;
        ASSERT_GE(all.calls.size(), 3u) << k.name;
        EXPECT_EQ(1, all.calls.front().first) << k.name;
        EXPECT_EQ(3, all.calls.back().first) << k.name;
        // Refusal points count from 1, so call `refuse` is entry refuse - 1 of the recorded list.
        // Up to the refusal, a run has to make the same calls as the first one for that lookup to
        // hold.
        for (std::size_t refuse = 1; refuse <= all.calls.size(); ++refuse) {
            tvxtest::ProgressLog log;
            log.refuseAt = refuse;
            Page result;
            const tvx::ResultCode r = k.run(*source, result, &tvxtest::ProgressLog::Call, &log);
            // The answer to a stage's end (phase 3) may be ignored; then the
            // result is complete.
            if (r == tvx::kOk && all.calls[refuse - 1].first == 3) {
                EXPECT_EQ(tvxtest::Snapshot(whole), tvxtest::Snapshot(result)) << k.name;
                continue;
            }
            EXPECT_EQ(tvx::Cancelled, r) << k.name << " refusing call " << refuse;
            // Null pixels show that a half-made result did not reach the caller's page.
            EXPECT_EQ(nullptr, result.bits) << k.name << " refusing call " << refuse;
        }
    }
}

TEST(RotationKernels, AllocationFailuresLeaveTheDestinationEmpty) {
    for (std::int32_t mode : {0, 1})
        for (bool rotate : {false, true}) {
            auto source = MakePage(tvx::kPalette8, 31, 19, 16, 9);
            bool succeeded = false;
            // Each round lets one more allocation through before the failure, so every allocation
            // the kernel makes is the failing one once, until a round succeeds. The bound of 60
            // keeps the loop finite.
            for (int allowed = 0; allowed < 60 && !succeeded; ++allowed) {
                // A new page for each round, so that null pixels after a failure cannot be left
                // from an earlier round.
                Page result;
                tvx::MemFailAfter(allowed);
                const tvx::ResultCode r = rotate ? tvx::RotateKernels[tvx::RotateIndex(tvx::kPalette8, mode)](
                                                       *source, result, {33.0, kColoured}, &GoOn, nullptr)
                                                 : tvx::VerticalShearKernels[tvx::ShearIndex(tvx::kPalette8, mode)](
                                                       *source, result, {0.7, kColoured}, &GoOn, nullptr);
                // The limit is lifted before the checks, as it would otherwise also hit
                // allocations made after the kernel returns.
                tvx::MemFailAfter(-1);
                if (r == tvx::kOk) {
                    succeeded = true;
                } else {
                    EXPECT_EQ(tvx::OutOfMemory, r) << "mode " << mode << " allowed " << allowed;
                    EXPECT_EQ(nullptr, result.bits);
                }
            }
            // Without this the test could pass on failures alone, for instance if a kernel came to
            // need 60 or more allocations and the loop ended before reaching a success.
            EXPECT_TRUE(succeeded) << "mode " << mode << (rotate ? " rotate" : " shear");
        }
}

}  // namespace
