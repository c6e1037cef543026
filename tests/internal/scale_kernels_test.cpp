// The scaling kernels against the plain model of scaling: the worked
// examples, weight tables, every format and method on random pages (prime
// ratios, 1-pixel sources and targets), and what each method makes of the
// page's format and colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "../support/scale_model.h"
#include "colour/convert/convert_page.h"
#include "geometry/scale/contributions.h"
#include "geometry/scale/scale_kernels.h"
#include "page_builders.h"

namespace {

using geomtest::GoOn;
using geomtest::PaddingIsZero;
using geomtest::RandomPage;
using scalemodel::Picture;
using tvx::Page;

// The page's pixel values: bits or bytes (1 channel) or blue, green, red.
Picture ValuesOf(const Page& page) {
    // A colour pixel comes packed with blue in the lowest byte, so shifting by 8 * c yields
    // channel c: 0x030201 gives blue 1, green 2 and red 3. For the other formats the single
    // channel is the bit or byte itself, a table index where the page is indexed.
    Picture p = scalemodel::Blank(page.Width(), page.Height(), page.format == tvx::kRgb24 ? 3 : 1);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = geomtest::PixelAt(page, x, y);
            for (int c = 0; c < p.channels; ++c) p.at(x, y, c) = static_cast<std::uint8_t>(v >> (8 * c));
        }
    return p;
}

// A Mono1 or Palette8 page's pixels as the colours of their table entries.
Picture ColoursOf(const Page& page) {
    // The result has three channels in the order blue, green, red, as ValuesOf gives for an Rgb24
    // page. That lets the model's result from these colours be compared directly with the page
    // that linear scaling makes of an indexed source.
    Picture p = scalemodel::Blank(page.Width(), page.Height(), 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const tvx::ColourEntry& e = page.colours[geomtest::PixelAt(page, x, y)];
            p.at(x, y, 0) = e.blue;
            p.at(x, y, 1) = e.green;
            p.at(x, y, 2) = e.red;
        }
    return p;
}

// A page of the format whose pixel (x, 0) or (0, x) holds values[x] in every
// channel.
std::unique_ptr<Page> Line(std::int32_t format, const std::vector<std::uint8_t>& values, bool vertical) {
    const auto n = static_cast<std::int32_t>(values.size());
    // RandomPage supplies the format, table and row layout; the loop below then overwrites all of
    // its pixels, so the seed does not affect the values under test.
    auto page = RandomPage(format, vertical ? 1 : n, vertical ? n : 1, 5);
    // Multiplying by 0x010101 repeats the byte in all three channels: 100, or 0x64, becomes
    // 0x646464.
    for (std::int32_t i = 0; i < n; ++i)
        geomtest::SetPixelAt(*page, vertical ? 0 : i, vertical ? i : 0, values[i] * 0x010101u);
    return page;
}

// Looks up the kernel by the page's format and the method and calls it directly, without the
// library's image, its callback or its replacement of the page. The result goes into a destination
// the caller supplies, which the tests here pass as a new, empty Page.
tvx::ResultCode Scale(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                      std::int32_t method) {
    return tvx::ScaleKernels[tvx::ScaleIndex(source.format, method)](source, destination, width, height, &GoOn,
                                                                     nullptr);
}

TEST(ScaleKernels, WorkedExamplesAlongRowsAndDownColumns) {
    struct Case {
        std::vector<std::uint8_t> source;
        std::int32_t size, method;
        std::vector<std::uint8_t> expected;
    };
    // Nearest takes sample trunc((i + 0.5) x samples / outputs): for 4 outputs from 2 samples that
    // is 0.25, 0.75, 1.25 and 1.75, so samples 0, 0, 1, 1. Linear centres output i at i x samples
    // / outputs, so the same outputs lie at 0, 0.5, 1 and 1.5, giving 0, 50, 100, 100.
    const Case cases[] = {
        {{0, 100}, 4, tvx::kScaleNearest, {0, 0, 100, 100}},
        // The last output lies beyond the last sample and takes it alone.
        {{0, 100}, 4, tvx::kScaleLinear, {0, 50, 100, 100}},
        // Output 0 from samples 0, 1 (weights 2/3, 1/3); output 1 from
        // samples 1 .. 3 (1/4, 1/2, 1/4).
        {{0, 100, 200, 100}, 2, tvx::kScaleLinear, {33, 150}},
        {{0, 100, 200, 100}, 2, tvx::kScaleNearest, {100, 100}},  // columns trunc(0.5 x 2), trunc(1.5 x 2)
        {{5, 17, 250, 3, 99}, 5, tvx::kScaleNearest, {5, 17, 250, 3, 99}},
        {{5, 17, 250, 3, 99}, 5, tvx::kScaleLinear, {5, 17, 250, 3, 99}},
        // A half exactly between two levels rounds to the even one.
        {{1, 2}, 4, tvx::kScaleLinear, {1, 2, 2, 2}},
        {{2, 3}, 4, tvx::kScaleLinear, {2, 2, 3, 3}},
        // Output 1 sums to 91.4999924 in ascending order of samples; in
        // descending order the sum is 91.5, which rounds to 92.
        {{186, 188, 91, 8, 163}, 2, tvx::kScaleLinear, {176, 91}},
    };
    for (const Case& c : cases)
        for (std::int32_t format : {tvx::kGray8, tvx::kRgb24})
            for (bool vertical : {false, true}) {
                SCOPED_TRACE(testing::Message() << "format " << format << (vertical ? " column" : " row") << " to "
                                                << c.size << " method " << c.method);
                auto source = Line(format, c.source, vertical);
                Page out;
                // The other dimension stays at 1, so a row exercises the horizontal scaling and a
                // column the vertical one, and both must give the same numbers.
                ASSERT_EQ(tvx::kOk, Scale(*source, out, vertical ? 1 : c.size, vertical ? c.size : 1, c.method));
                std::vector<std::uint32_t> got;
                for (std::int32_t i = 0; i < c.size; ++i)
                    got.push_back(geomtest::PixelAt(out, vertical ? 0 : i, vertical ? i : 0));
                std::vector<std::uint32_t> expected;
                // An Rgb24 line holds the value in all three channels, so the expected pixel
                // repeats it in the same way.
                for (std::uint8_t v : c.expected) expected.push_back(format == tvx::kRgb24 ? v * 0x010101u : v);
                EXPECT_EQ(expected, got);
                EXPECT_TRUE(PaddingIsZero(out));
            }
}

TEST(ScaleKernels, WeightTablesHoldTheWindowsWithoutTheirZeroEnds) {
    struct Size {
        std::int32_t outputs, samples;
    };
    // The pairs cover enlargement, reduction, equal sizes and a single output or sample. Several
    // output counts, such as 3, 5, 7 and 15, do not divide by 4, which leaves a partly filled last
    // group for the block check below.
    for (const Size& s : {Size{4, 2}, Size{2, 4}, Size{3, 7}, Size{15, 10}, Size{5, 13}, Size{1, 1}, Size{1, 9},
                          Size{9, 1}, Size{100, 3}, Size{3, 100}, Size{1, 1000}, Size{7, 7}, Size{6, 5}}) {
        SCOPED_TRACE(testing::Message() << s.outputs << " from " << s.samples);
        tvx::Contributions table;
        ASSERT_TRUE(table.Build(s.outputs, s.samples));
        const auto windows = scalemodel::LinearWindows(s.outputs, s.samples);
        std::int32_t longest = 1;
        for (std::int32_t i = 0; i < s.outputs; ++i) {
            // The model's window may begin or end with zero weights, which the table leaves out.
            // The half-open range a to b marks what remains: weights 0, 0.5, 0.5, 0 with left 3
            // give a = 1 and b = 3, so Count must be 2 and First 4.
            const auto& w = windows[static_cast<size_t>(i)].weights;
            size_t a = 0, b = w.size();
            while (a < b && w[a] == 0.0f) ++a;
            while (b > a && w[b - 1] == 0.0f) --b;
            ASSERT_EQ(static_cast<std::int32_t>(b - a), table.Count(i)) << "output " << i;
            // A window of zeros alone leaves a equal to b and Count at 0; there is then no first
            // sample to compare.
            if (b > a) {
                EXPECT_EQ(windows[static_cast<size_t>(i)].left + static_cast<long long>(a), table.First(i));
            }
            // The weights must be equal to the last bit, without a tolerance, because a tiny
            // difference in a sum can tip a rounding near a half.
            for (size_t t = a; t < b; ++t)
                EXPECT_EQ(w[t], table.Weight(i, static_cast<std::int32_t>(t - a))) << "output " << i << " sample " << t;
            // Rows of the table are all Span() wide, and the places after an output's own weights
            // must hold 0.
            for (std::int32_t t = table.Count(i); t < table.Span(); ++t) EXPECT_EQ(0.0f, table.Weight(i, t));
            // The maximum starts from 1, so Span() is expected to be at least 1 even if no output
            // had a weight.
            longest = std::max(longest, table.Count(i));
        }
        EXPECT_EQ(longest, table.Span());
        // The outputs added as padding after the real ones must weigh nothing at all.
        for (std::int32_t i = s.outputs; i < table.PaddedOutputs(); ++i)
            for (std::int32_t t = 0; t < table.Span(); ++t) EXPECT_EQ(0.0f, table.Weight(i, t));
        // Blocks, where the groups' windows are short: each output's weights
        // at their samples' places in the window, 0 everywhere else.
        if (!table.BuildBlocks()) continue;
        for (std::int32_t i = 0; i < table.PaddedOutputs(); ++i)
            for (std::int32_t m = 0; m < table.BlockSpan(); ++m) {
                // Turns place m of the group's shared window into an index among output i's own
                // weights. With BlockFirst 2, m = 3 and First 4, t is 1, the output's second
                // weight; at m = 1 it is -1, before the output's first sample, where 0 is
                // expected.
                const std::int32_t t = table.BlockFirst(i / 4) + m - table.First(i);
                const float expected = i < s.outputs && t >= 0 && t < table.Count(i) ? table.Weight(i, t) : 0.0f;
                // Outputs go in groups of four, and a block holds the four weights for one window
                // sample: output 6 is entry 2 of group 1.
                EXPECT_EQ(expected, table.Block(i / 4, m)[i % 4]) << "output " << i << " window sample " << m;
            }
    }
}

// Scales the page by both methods and compares every pixel with the model.
void CheckAgainstModel(const Page& source, std::int32_t width, std::int32_t height) {
    // Nearest copies pixels and so keeps the indices and the format. Linear has to mix colours,
    // and a mean of two indices names no meaningful entry, so an indexed page is expected as Rgb24
    // and the model gets its table colours instead of its indices.
    const bool indexed = source.format == tvx::kMono1 || source.format == tvx::kPalette8;
    {
        Page out;
        ASSERT_EQ(tvx::kOk, Scale(source, out, width, height, tvx::kScaleNearest));
        // Asserted before the pixels are compared, since ValuesOf takes its number of channels
        // from the format.
        ASSERT_EQ(source.format, out.format);
        EXPECT_EQ(scalemodel::Nearest(ValuesOf(source), width, height).values, ValuesOf(out).values) << "nearest";
        EXPECT_TRUE(PaddingIsZero(out));
    }
    {
        Page out;
        ASSERT_EQ(tvx::kOk, Scale(source, out, width, height, tvx::kScaleLinear));
        ASSERT_EQ(indexed ? tvx::kRgb24 : source.format, out.format);
        const Picture expected = scalemodel::Linear(indexed ? ColoursOf(source) : ValuesOf(source), width, height);
        // The bytes must match exactly; being one level off fails, which also pins down the
        // rounding and the order of addition.
        EXPECT_EQ(expected.values, ValuesOf(out).values) << "linear";
        EXPECT_TRUE(PaddingIsZero(out));
    }
}

TEST(ScaleKernels, EveryFormatAndMethodMatchesTheModel) {
    struct Case {
        // Capitals are the source size, small letters the target size.
        std::int32_t W, H, w, h;
    };
    const Case cases[] = {
        {13, 7, 13, 7},  // the same size
        {7, 10, 3, 15},
        {10, 13, 15, 5},
        {13, 7, 5, 3},  // prime ratios 7:3, 10:15, 13:5 both ways
        {3, 7, 7, 3},
        {15, 5, 10, 13},
        {5, 3, 13, 7},
        {1, 1, 9, 4},
        {1, 6, 5, 11},
        {6, 1, 11, 2},  // 1-pixel sources
        {17, 9, 1, 1},
        {17, 9, 1, 4},
        {17, 9, 6, 1},  // 1-pixel targets
        {1, 1, 1, 1},
        {40, 33, 81, 16},
        {37, 5, 23, 9},
        {64, 3, 5, 1},  // wide rows: whole SSE2 blocks and their
                        // tails
        {5, 4, 15, 12},
        {48, 40, 24, 20},
        {200, 3, 7, 2},  // integer ratios, a wide reduction
    };
    for (const Case& c : cases)
        for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24}) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << " " << c.W << "x" << c.H << " to " << c.w << "x" << c.h);
            // The seed follows from the sizes, so cases differ in content yet repeat from run to
            // run: 13 x 7 to 13 x 7 uses 13 x 131 + 7 = 1710.
            auto source = RandomPage(format, c.W, c.H, static_cast<std::uint32_t>(c.W * 131 + c.h));
            CheckAgainstModel(*source, c.w, c.h);
        }
}

TEST(ScaleKernels, RandomSizesMatchTheModel) {
    tvxtest::Lcg rng(16);
    for (int n = 0; n < 60; ++n) {
        // The draw serves directly as a format code, so it relies on the four formats being
        // numbered 0 to 3. All cases come from one sequence: an added or moved draw changes every
        // case after it.
        const auto format = static_cast<std::int32_t>(rng.Below(4));
        // Adding 1 keeps the sizes from being 0: widths run from 1 to 45, heights from 1 to 20.
        const auto W = static_cast<std::int32_t>(1 + rng.Below(45)), H = static_cast<std::int32_t>(1 + rng.Below(20));
        const auto w = static_cast<std::int32_t>(1 + rng.Below(45)), h = static_cast<std::int32_t>(1 + rng.Below(20));
        SCOPED_TRACE(testing::Message() << "format " << format << " " << W << "x" << H << " to " << w << "x" << h);
        auto source = RandomPage(format, W, H, rng.Next());
        CheckAgainstModel(*source, w, h);
    }
}

// Zeroes what follows the pixels of each row, as in pages the library writes.
void ClearPadding(Page& page) {
    const auto used = static_cast<std::int32_t>(tvxtest::RowBytes(page));
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        std::uint8_t* row = page.Row(y);
        std::memset(row + used, 0, static_cast<size_t>(page.stride - used));
        // Mono1 keeps its leftmost pixel in the highest bit, so a partly used last byte keeps its
        // upper bits. At width 19 three pixels are left over: 0xFF00 >> 3 is 0x1FE0, whose low
        // byte 0xE0 keeps exactly those three. A width divisible by 8 has no spare bits and is
        // passed over.
        if (page.format == tvx::kMono1 && page.Width() % 8 != 0)
            row[used - 1] = static_cast<std::uint8_t>(row[used - 1] & (0xFF00 >> (page.Width() % 8)));
    }
}

// Reductions by less than a half: three or more samples an output, whose
// order of addition shows in the bytes now and then.
TEST(ScaleKernels, MildReductionsMatchTheModel) {
    tvxtest::Lcg rng(61);
    for (int n = 0; n < 40; ++n) {
        const auto format = static_cast<std::int32_t>(rng.Below(4));
        const auto W = static_cast<std::int32_t>(40 + rng.Below(160)),
                   H = static_cast<std::int32_t>(20 + rng.Below(40));
        // The factor runs from 55 to 98 percent, so the target is always smaller than the source
        // but more than half of it. Widths start at 40 and heights at 20, which keeps the smallest
        // targets at 22 and 11.
        const auto w = static_cast<std::int32_t>(W * (55 + rng.Below(44)) / 100);
        const auto h = static_cast<std::int32_t>(H * (55 + rng.Below(44)) / 100);
        SCOPED_TRACE(testing::Message() << "format " << format << " " << W << "x" << H << " to " << w << "x" << h);
        auto source = RandomPage(format, W, H, rng.Next());
        CheckAgainstModel(*source, w, h);
    }
}

TEST(ScaleKernels, TheSameSizeReproducesThePage) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (std::int32_t method : {tvx::kScaleNearest, tvx::kScaleLinear}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " method " << method);
            auto source = RandomPage(format, 19, 6, 8);
            // The snapshots compared below go beyond the pixel values, so stray bits after the
            // source's rows are cleared first to keep them out of the expected page. Width 19
            // matters here: a Mono1 row then ends inside a byte.
            ClearPadding(*source);
            Page expected;
            // At the same size linear gives each sample its own value back, so an indexed page
            // must come out just as a plain conversion to Rgb24 would make it. In the other cases
            // the expected page is a conversion to its own format.
            const bool toColour = method == tvx::kScaleLinear && (format == tvx::kMono1 || format == tvx::kPalette8);
            ASSERT_EQ(tvx::kOk, tvx::ConvertPage(*source, expected, toColour ? tvx::kRgb24 : format, &GoOn, nullptr));
            Page out;
            ASSERT_EQ(tvx::kOk, Scale(*source, out, 19, 6, method));
            EXPECT_EQ(tvxtest::Snapshot(expected), tvxtest::Snapshot(out));
        }
}

TEST(ScaleKernels, FormatsAndColourTablesAfterEachMethod) {
    struct Case {
        std::int32_t format, method, result;
        bool keepsTable;
    };
    const Case cases[] = {
        {tvx::kMono1, tvx::kScaleNearest, tvx::kMono1, true},
        {tvx::kMono1, tvx::kScaleLinear, tvx::kRgb24, false},
        {tvx::kGray8, tvx::kScaleNearest, tvx::kGray8, true},
        {tvx::kGray8, tvx::kScaleLinear, tvx::kGray8, true},
        {tvx::kPalette8, tvx::kScaleNearest, tvx::kPalette8, true},
        {tvx::kPalette8, tvx::kScaleLinear, tvx::kRgb24, false},
        {tvx::kRgb24, tvx::kScaleNearest, tvx::kRgb24, false},
        {tvx::kRgb24, tvx::kScaleLinear, tvx::kRgb24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " method " << c.method);
        auto source = RandomPage(c.format, 11, 9, 21);
        // A count below the full 256 shows that the field is carried over from the source and not
        // worked out again from the format.
        if (c.format == tvx::kPalette8) source->header.clrUsed = 77;
        ASSERT_EQ(tvx::kOk, source->SetName("leaf 4"));
        // The two resolutions differ, so an exchange of the axes would show. They are expected
        // back unchanged even though the page goes from 11 x 9 to 5 x 14.
        ASSERT_EQ(tvx::kOk, source->fields.SetInteger(tvx::kTagDpiX, 600));
        ASSERT_EQ(tvx::kOk, source->fields.SetInteger(tvx::kTagDpiY, 300));
        Page out;
        ASSERT_EQ(tvx::kOk, Scale(*source, out, 5, 14, c.method));
        EXPECT_EQ(c.result, out.format);
        EXPECT_EQ(tvx::BitCountOf(c.result), out.header.bitCount);
        EXPECT_EQ(5, out.Width());
        EXPECT_EQ(14, out.Height());
        if (c.keepsTable) {
            EXPECT_EQ(source->header.clrUsed, out.header.clrUsed);
            // Compares the whole table, including entries beyond the count in use.
            EXPECT_EQ(0, std::memcmp(source->colours, out.colours, sizeof out.colours));
        } else {
            EXPECT_EQ(0u, out.header.clrUsed);
        }
        EXPECT_STREQ("leaf 4", out.name);
        ASSERT_NE(nullptr, out.fields.Find(tvx::kTagDpiX));
        EXPECT_EQ(600u, out.fields.Find(tvx::kTagDpiX)->value);
        EXPECT_EQ(300u, out.fields.Find(tvx::kTagDpiY)->value);
    }
}

}  // namespace
