// The neighbourhood kernels against plain models written from the
// definitions: convolution with clamped edges, the k-th smallest value of a
// window, and the mosaic cells; with their progress and the exact
// arithmetic at the edges of the integer ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/mosaic_bands.h"
#include "filters/neighbourhood/mosaic_kernels.h"
#include "filters/neighbourhood/order_statistic.h"
#include "filters/neighbourhood/standard_filter.h"
#include "page_builders.h"

namespace {

using geomtest::GoOn;
using geomtest::PixelAt;
using geomtest::RandomPage;
using tvx::Page;
using tvxtest::ProgressLog;

using Colour = std::array<std::uint8_t, 3>;  // blue, green, red

// The colour a pixel shows, in every format: what a conversion to Rgb24 gives.
Colour ColourAt(const Page& page, std::int32_t x, std::int32_t y) {
    // PixelAt yields the raw pixel value. For Rgb24 that is the three colour bytes with blue
    // lowest, for Gray8 the grey level itself, and for the remaining formats an index that has to
    // go through the page's colour table. Two pages of different formats can therefore be compared
    // by colour.
    const std::uint32_t v = PixelAt(page, x, y);
    if (page.format == tvx::kRgb24)
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
    if (page.format == tvx::kGray8)
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
    const tvx::ColourEntry& e = page.colours[v];
    return {e.blue, e.green, e.red};
}

// Moves a coordinate to the nearest one on the page: for size 5, -2 becomes 0 and 7 becomes 4. The
// argument is 64 bits wide so that callers can add offsets to a coordinate near INT32_MAX before
// it is cut. Size must be at least 1, since size 0 would give -1.
std::int32_t Clamp(std::int64_t v, std::int32_t size) {
    return static_cast<std::int32_t>(v < 0 ? 0 : v >= size ? size - 1 : v);
}

// Taken before a kernel that works in place, because the models need the original pixels. A failed
// duplication is only recorded with EXPECT, as gtest's ASSERT macros need a function returning
// void.
std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &GoOn, nullptr));
    return copy;
}

// The sizes are compared first so that memcmp reads no further than either buffer. The comparison
// covers the padding after each row as well, but not the header or the colour table.
bool SameBytes(const Page& a, const Page& b) {
    return a.imageSize == b.imageSize && std::memcmp(a.bits, b.bits, static_cast<std::size_t>(a.imageSize)) == 0;
}

// Content for the order statistic: all bytes random, smooth gradients with
// a little noise, or few distinct values (many ties).
enum class Content { Noise, Smooth, Ties };
// The loop writes three bytes per pixel, so the Smooth and Ties contents need a 24-bit format.
// Noise returns the random page at once and has no such limit.
std::unique_ptr<Page> Picture(std::int32_t format, std::int32_t width, std::int32_t height, Content content,
                              std::uint32_t seed) {
    auto page = RandomPage(format, width, height, seed);
    if (content == Content::Noise) return page;
    tvxtest::Lcg rng(seed);
    static const std::uint8_t kFew[] = {0, 1, 2, 200, 255};
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = page->Row(y);
        // Only the pixel bytes are overwritten, and the padding stays as RandomPage left it. A
        // smooth byte at x = 2, y = 1, channel 1 is 6 + 5 + 40 = 51 plus the noise. Sums above 255
        // wrap in the cast, so a large page also has sudden steps from bright to dark among its
        // gradients.
        for (std::int32_t i = 0; i < width * 3; ++i)
            row[i] = content == Content::Ties
                         ? kFew[rng.Below(5)]
                         : static_cast<std::uint8_t>((i / 3) * 3 + y * 5 + i % 3 * 40 + rng.Below(9));
    }
    return page;
}

// ---- Convolution -----------------------------------------------------------

// Every channel of (x, y): the sum over the matrix with clamped coordinates,
// divided toward zero, biased, clamped.
std::uint8_t ConvolutionModel(const Page& source, std::int32_t n, const std::vector<std::int32_t>& w,
                              std::int32_t divisor, std::int32_t bias, std::int32_t x, std::int32_t y, int channel) {
    // An even matrix has no centre, and its anchor is the upper left of the middle four: n = 2
    // gives 0, n = 4 gives 1, just as n = 3 does.
    const std::int32_t half = (n - 1) / 2;
    std::int64_t sum = 0;
    for (std::int32_t r = 0; r < n; ++r)
        for (std::int32_t c = 0; c < n; ++c) {
            // The matrix is applied without mirroring: weight (r, c) meets the pixel r - half rows
            // below and c - half columns to the right. Reading through ColourAt lets the same
            // model serve the indexed and grey pages.
            const Colour colour = ColourAt(source, Clamp(static_cast<std::int64_t>(x) + c - half, source.Width()),
                                           Clamp(static_cast<std::int64_t>(y) + r - half, source.Height()));
            sum += static_cast<std::int64_t>(w[static_cast<std::size_t>(r * n + c)]) * colour[channel];
        }
    // The order matters: the quotient is cut toward zero first, and the bias comes after. With
    // weight -3, divisor -2, bias 10 and a byte of 5, -15 / -2 gives 7 and the result is 17. All
    // of it is done in 64 bits, so neither INT32_MIN / -1 nor a bias of INT32_MAX can overflow.
    const std::int64_t value = sum / divisor + bias;
    return static_cast<std::uint8_t>(std::min<std::int64_t>(255, std::max<std::int64_t>(0, value)));
}

::testing::AssertionResult MatchesConvolution(const Page& source, const Page& result, std::int32_t n,
                                              const std::vector<std::int32_t>& w, std::int32_t divisor,
                                              std::int32_t bias) {
    // Format and size are settled before any pixel is read, because the loops index the result by
    // the source's size and by three bytes per pixel.
    if (result.format != tvx::kRgb24 || result.Width() != source.Width() || result.Height() != source.Height())
        return ::testing::AssertionFailure()
               << "format " << result.format << " size " << result.Width() << "x" << result.Height();
    for (std::int32_t y = 0; y < source.Height(); ++y)
        for (std::int32_t x = 0; x < source.Width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t expected = ConvolutionModel(source, n, w, divisor, bias, x, y, c);
                const std::uint8_t actual = result.Row(y)[3 * x + c];
                if (actual != expected)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << ": "
                                                         << int(actual) << ", expected " << int(expected);
            }
    // The result is a page of its own, so its padding is expected to be zero. The order statistic
    // works in place and is instead held to leaving the padding unchanged.
    if (!geomtest::PaddingIsZero(result)) return ::testing::AssertionFailure() << "bytes after the pixels written";
    return ::testing::AssertionSuccess();
}

// The weights are stored row by row and must number size x size, since the model reads entry r * n
// + c without checking the length.
struct ConvolutionCase {
    const char* name;
    std::int32_t size;
    std::vector<std::int32_t> weights;
    std::int32_t divisor, bias;
};

// Fills an n x n matrix with values from low to high, both included. The same seed gives the same
// matrix, so a failing case can be repeated.
std::vector<std::int32_t> RandomWeights(std::int32_t n, std::int32_t low, std::int32_t high, std::uint32_t seed) {
    tvxtest::Lcg rng(seed);
    std::vector<std::int32_t> w(static_cast<std::size_t>(n * n));
    // The count of possible values is worked out in 64 bits, as the full range from INT32_MIN to
    // INT32_MAX has 2^32 of them, one more than 32 bits can hold.
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    for (auto& v : w) {
        // Two draws are joined into one wide number so that the remainder can reach the upper part
        // of a range as large as 2^32.
        const std::uint64_t r = (static_cast<std::uint64_t>(rng.Next()) << 24 | rng.Next()) % range;
        // The sum is formed in 64 bits and always fits afterwards: INT32_MIN plus the largest
        // remainder, 4294967295, is exactly INT32_MAX.
        v = static_cast<std::int32_t>(low + static_cast<std::int64_t>(r));
    }
    return w;
}

// The table is built on the first call and shared from then on. Its order matters: the test of the
// other formats picks entries 3, 6 and 10 by position, so new cases belong at the end.
const std::vector<ConvolutionCase>& ConvolutionCases() {
    static const std::vector<ConvolutionCase> cases = {
        {"1x1 identity", 1, {1}, 1, 0},
        {"1x1 negative weight and divisor", 1, {-3}, -2, 10},
        {"2x2, anchor at its first pixel", 2, {1, 2, 3, 4}, 10, 0},
        {"3x3 box blur", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
        {"3x3 edges with bias", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 127},
        {"3x3 one weight at the lower right", 3, {0, 0, 0, 0, 0, 0, 0, 0, 5}, 4, -3},
        {"3x3 left column only", 3, {7, 0, 0, -2, 0, 0, 1, 0, 0}, -3, 50},
        {"3x3 top row only", 3, {1, 2, 3, 0, 0, 0, 0, 0, 0}, 6, 0},
        {"4x4, anchor at row and column 1", 4, RandomWeights(4, -9, 9, 4), 7, 20},
        {"4x4 sparse", 4, {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, 0}, 2, 64},
        {"5x5 Gaussian",
         5,
         {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1},
         256,
         0},
        {"5x5 16-bit weights, odd divisor", 5, RandomWeights(5, -32768, 32767, 5), 1234567, -77},
        {"5x5 bottom right corner only",
         5,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 9},
         14,
         0},
        {"3x3 weights beyond 16 bits", 3, RandomWeights(3, INT32_MIN, INT32_MAX, 6), 1 << 24, 0},
        {"3x3 divisor INT32_MIN", 3, RandomWeights(3, -32768, 32767, 7), INT32_MIN, 128},
        {"3x3 divisor INT32_MAX, bias INT32_MIN", 3, RandomWeights(3, INT32_MIN, INT32_MAX, 8), INT32_MAX, INT32_MIN},
        {"2x2 divisor -1", 2, {-1, 2, -3, 1}, -1, 0},
        {"1x1 INT32_MIN weight over -1", 1, {INT32_MIN}, -1, 0},
        {"1x1 bias INT32_MAX", 1, {-32768}, 1, INT32_MAX},
        {"1x1 bias INT32_MIN + 255", 1, {32767}, 1, INT32_MIN + 255},
    };
    return cases;
}

struct Size {
    std::int32_t width, height;
};
// Pages smaller than a matrix (all border), with interiors narrower and
// wider than a 16-byte block, and rows whose bytes are not a multiple of 16.
const Size kConvolutionSizes[] = {{1, 1}, {2, 3}, {4, 4}, {7, 5}, {23, 11}, {40, 9}};

// Width 7 is chosen closely for a 3x3 matrix: 5 interior pixels make 15 bytes, one short of a
// 16-byte block. At width 23 the interior has 21 pixels, or 63 bytes, which is three blocks and a
// remainder.
TEST(ConvolvePage, Rgb24PagesMatchTheModel) {
    std::uint32_t seed = 100;
    for (const ConvolutionCase& c : ConvolutionCases())
        for (const Size& size : kConvolutionSizes) {
            SCOPED_TRACE(::testing::Message() << c.name << ", page " << size.width << "x" << size.height);
            // The seed moves on with every combination, so each has pixels of its own. Inserting a
            // matrix or a size shifts the pages of all the combinations after it.
            auto source = RandomPage(tvx::kRgb24, size.width, size.height, seed++);
            auto before = Copy(*source);
            Page result;
            // A failed call has to end the test here, because the checks that follow look into the
            // result.
            ASSERT_EQ(tvx::kOk,
                      tvx::ConvolvePage(*source, result, c.size, c.weights.data(), c.divisor, c.bias, &GoOn, nullptr));
            EXPECT_TRUE(MatchesConvolution(*source, result, c.size, c.weights, c.divisor, c.bias));
            EXPECT_TRUE(SameBytes(*source, *before)) << "the source changed";
        }
}

// Many sums against the magic-number division: a 1 x 1 matrix turns every
// byte v into trunc(w v / d) + bias, over the whole page (no border).
TEST(ConvolvePage, DivisionAndBiasAreExactAcrossTheIntegerRange) {
    // The list holds powers of two, their neighbours and both signs. INT32_MIN stands apart, as
    // its magnitude does not fit a signed 32-bit integer; -INT32_MAX is the most negative value
    // whose magnitude does. Zero is left out because the model divides by the divisor.
    const std::int32_t divisors[] = {
        1, -1, 2, -2, 3, 7, -9, 16, 255, 256, 257, 1000, 65535, 65536, (1 << 20) + 1, INT32_MAX, -INT32_MAX, INT32_MIN};
    // Weights up to +-128 keep every sum in 16 bits, larger ones in 32, the
    // largest need 64.
    const std::int32_t weights[] = {1,   -1,     77,    128,  -128,   129,       -129,
                                    255, -32768, 32767, 8421, -40000, INT32_MAX, INT32_MIN};
    // The biases gather where a result of 0 to 255 meets the end of an integer range. For 16 bits,
    // 32767 + 255 = 33022 and -32768 + 255 = -32513, and each has its neighbour 33021 or -32512
    // beside it.
    const std::int32_t biases[] = {0,     127,   -1000, 300,   -32512,    -32513,    -32767,          -32768,
                                   32767, 32768, 33021, 33022, INT32_MAX, INT32_MIN, INT32_MIN + 255, -2147483393};
    // Rows of 37 pixels are 111 bytes, so they do not end on a 16-byte boundary. The weight limits
    // follow from the largest byte: 128 x 255 = 32640 still fits 16 bits, while 129 x 255 = 32895
    // does not.
    auto source = RandomPage(tvx::kRgb24, 37, 3, 7);
    // The loops run 18 x 14 x 16 = 4032 convolutions, so the comparison inside is an ASSERT: one
    // wrong quotient ends the test instead of filling the log.
    for (std::int32_t d : divisors)
        for (std::int32_t w : weights)
            for (std::int32_t b : biases) {
                SCOPED_TRACE(::testing::Message() << "weight " << w << " divisor " << d << " bias " << b);
                Page result;
                ASSERT_EQ(tvx::kOk, tvx::ConvolvePage(*source, result, 1, &w, d, b, &GoOn, nullptr));
                ASSERT_TRUE(MatchesConvolution(*source, result, 1, {w}, d, b));
            }
    // Random 3 x 3 matrices of 16-bit weights give sums all over +-2^31.
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        tvxtest::Lcg rng(seed);
        const std::vector<std::int32_t> w = RandomWeights(3, -32768, 32767, seed);
        // Setting the lowest bit makes the divisor odd and so never zero. The product wraps in
        // unsigned arithmetic, and reading it as signed gives negative divisors as well.
        const std::int32_t d = static_cast<std::int32_t>(rng.Next() * 2654435761u) | 1;
        const std::int32_t b = static_cast<std::int32_t>(rng.Next()) - (1 << 23);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << " divisor " << d << " bias " << b);
        Page result;
        ASSERT_EQ(tvx::kOk, tvx::ConvolvePage(*source, result, 3, w.data(), d, b, &GoOn, nullptr));
        ASSERT_TRUE(MatchesConvolution(*source, result, 3, w, d, b));
        // And in 16 bits: nine weights of at most 14, divisors and biases
        // around the 16-bit range.
        const std::vector<std::int32_t> small = RandomWeights(3, -14, 14, seed + 1000);
        // The shifted draw runs from -40000 to 40000, and the set bit turns 0 into 1 and -40000
        // into -39999. The divisors thus stay odd and nonzero and reach past both ends of the
        // 16-bit range.
        const std::int32_t shortDivisor = (static_cast<std::int32_t>(rng.Below(80001)) - 40000) | 1;
        const std::int32_t shortBias = static_cast<std::int32_t>(rng.Below(80001)) - 40000;
        SCOPED_TRACE(::testing::Message() << "divisor " << shortDivisor << " bias " << shortBias);
        // The result still holds the page of the previous call, so this also covers convolving
        // into a page that already has pixels.
        ASSERT_EQ(tvx::kOk,
                  tvx::ConvolvePage(*source, result, 3, small.data(), shortDivisor, shortBias, &GoOn, nullptr));
        ASSERT_TRUE(MatchesConvolution(*source, result, 3, small, shortDivisor, shortBias));
    }
}

TEST(ConvolvePage, OtherFormatsAreConvolvedAsTheColoursTheyShow) {
    std::uint32_t seed = 500;
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8})
        for (std::size_t i : {3u, 6u, 10u}) {
            // The picks are the box blur, the matrix with only its left column set, and the 5x5
            // Gaussian. Between them they cover a symmetric matrix, a lopsided one with a negative
            // divisor, and one with a wider border.
            const ConvolutionCase& c = ConvolutionCases()[i];
            SCOPED_TRACE(::testing::Message() << c.name << ", format " << format);
            // 19 pixels at one bit each end in the middle of a byte, so the last byte of every
            // Mono1 row is only partly used.
            auto source = RandomPage(format, 19, 6, seed++);
            ASSERT_EQ(tvx::kOk, source->SetName("scan"));
            Page result;
            ASSERT_EQ(tvx::kOk,
                      tvx::ConvolvePage(*source, result, c.size, c.weights.data(), c.divisor, c.bias, &GoOn, nullptr));
            EXPECT_TRUE(MatchesConvolution(*source, result, c.size, c.weights, c.divisor, c.bias));
            // The result is always 24-bit whatever the source was, and it carries the source's
            // name along.
            EXPECT_EQ(24, result.header.bitCount);
            ASSERT_NE(nullptr, result.name);
            EXPECT_STREQ("scan", result.name);
        }
}

// Interior rows one by one, then the top border, the side columns and the
// bottom border; a page within the matrix's reach is all border.
TEST(ConvolvePage, ReportsInteriorRowsThenTheThreeBorderSteps) {
    using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;
    // Each expected call is a pair of code and value. Code 1 opens with the number of steps, code
    // 2 counts finished steps, and code 3 closes with the total. The total is the interior rows
    // plus three: 8 + 3 = 11 for the box on 6x10. The last step is told by the closing call alone,
    // so code 2 stops at 10.
    struct Case {
        const char* name;
        std::int32_t size;
        std::vector<std::int32_t> weights;
        Size page;
        Calls expected;
    };
    // Weights of zero do not widen the border. With only its top row set the matrix never looks
    // below the pixel, so on a page of 4 rows just the first is border and 3 are interior; the
    // full box would leave 2.
    const std::vector<std::int32_t> box(9, 1), topRow = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"3x3 on 6x10: 8 interior rows",
         3,
         box,
         {6, 10},
         {{1, 11}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {2, 10}, {3, 11}}},
        {"top row only on 4x4: 3 interior rows",
         3,
         topRow,
         {4, 4},
         {{1, 6}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {3, 6}}},
        {"5x5 on 3x3: all border", 5, std::vector<std::int32_t>(25, 1), {3, 3}, {{1, 3}, {2, 1}, {2, 2}, {3, 3}}},
        {"3x3 on 2x9: too narrow", 3, box, {2, 9}, {{1, 3}, {2, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = RandomPage(tvx::kRgb24, c.page.width, c.page.height, 3);
        ProgressLog log;
        Page result;
        // Divisor 9 and bias 0 are used for every matrix here, as only the calls are compared and
        // not the pixels.
        ASSERT_EQ(tvx::kOk,
                  tvx::ConvolvePage(*source, result, c.size, c.weights.data(), 9, 0, &ProgressLog::Call, &log));
        EXPECT_EQ(c.expected, log.calls);
        // A refusal at any call, the last included, leaves no result.
        for (std::size_t refuse = 1; refuse <= c.expected.size(); ++refuse) {
            ProgressLog refusing;
            refusing.refuseAt = refuse;
            Page cancelled;
            EXPECT_EQ(tvx::Cancelled, tvx::ConvolvePage(*source, cancelled, c.size, c.weights.data(), 9, 0,
                                                        &ProgressLog::Call, &refusing))
                << "refused at call " << refuse;
            // The refused call must be the last one logged: ConvolvePage sends nothing after it.
            // OrderStatFilter differs, and its test expects a further call with code 4.
            EXPECT_EQ(refuse, refusing.calls.size());
            EXPECT_EQ(nullptr, cancelled.bits);
            EXPECT_EQ(tvx::kNoPixels, cancelled.format);
        }
    }
}

TEST(ConvolvePage, RefusesMatricesWithoutWeightsOrWithSumsBeyond64Bits) {
    auto source = RandomPage(tvx::kRgb24, 5, 5, 1);
    const std::int32_t zeros[9] = {};
    // 4106 x 4106 weights of -2^31: their sums could reach 4106^2 x 2^31 x
    // 255 > 2^63.
    const std::vector<std::int32_t> huge(4106u * 4106u, INT32_MIN);
    // The case of size 0 passes a valid pointer, so the refusal can only come from the size and
    // not from a null array.
    const std::int32_t one = 1;
    struct Case {
        const char* name;
        std::int32_t size;
        const std::int32_t* weights;
    } cases[] = {{"zeros", 3, zeros}, {"size 0", 0, &one}, {"sums beyond 64 bits", 4106, huge.data()}};
    for (const Case& c : cases) {
        Page result;
        ProgressLog log;
        EXPECT_EQ(tvx::InvalidArgument,
                  tvx::ConvolvePage(*source, result, c.size, c.weights, 1, 0, &ProgressLog::Call, &log))
            << c.name;
        // The arguments must be judged before any work begins: the caller hears of no progress and
        // the result stays empty.
        EXPECT_TRUE(log.calls.empty()) << c.name;
        EXPECT_EQ(nullptr, result.bits) << c.name;
    }
}

TEST(BuiltInMatrices, BlursAndSharpeningKeepFlatAreasEdgeFiltersMakeThemMidGrey) {
    for (std::uint32_t id = 0; id < tvx::kBuiltInMatrixCount; ++id) {
        SCOPED_TRACE(id);
        const tvx::BuiltInMatrix* f = tvx::FindBuiltInMatrix(id);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(3, f->size);
        std::int32_t sum = 0;
        for (std::int32_t w : f->weights) sum += w;
        // The ids have a meaning by position: the first four keep brightness, the rest look for
        // edges. On a flat area of value v the sum is v times the weights' total. When that total
        // equals the divisor the result is v again; when it is 0 only the bias remains, which is
        // 127.
        if (id < 4) {
            EXPECT_EQ(f->divisor, sum);
            EXPECT_EQ(0, f->bias);
        } else {
            EXPECT_EQ(0, sum);
            EXPECT_EQ(1, f->divisor);
            EXPECT_EQ(127, f->bias);
        }
    }
    // The first id past the table is written as a number, while the loop above uses the constant.
    // Adding a matrix therefore means changing this line too.
    EXPECT_EQ(nullptr, tvx::FindBuiltInMatrix(9));
    EXPECT_EQ(nullptr, tvx::FindBuiltInMatrix(0xFFFFFFFFu));
}

// ---- Order statistic --------------------------------------------------------

// The k-th smallest (k = (2r + 2) r) of the clamped window, and the
// threshold test against it.
std::uint8_t OrderStatModel(const Page& page, std::int32_t r, std::int32_t threshold, std::int32_t x, std::int32_t y,
                            int channel) {
    // One count for each byte value, in 32 bits because the largest window tested, radius 200,
    // holds 401 x 401 = 160801 pixels. Near an edge the clamped coordinates count the border
    // pixels several times, so the window always has (2r + 1)^2 entries.
    std::uint32_t counts[256] = {};
    for (std::int32_t dy = -r; dy <= r; ++dy)
        for (std::int32_t dx = -r; dx <= r; ++dx)
            ++counts[page.Row(Clamp(y + dy, page.Height()))[3 * Clamp(x + dx, page.Width()) + channel]];
    // This rank lies one below the median: for radius 1 it is 4 of 9, where the median is the 5th,
    // and for radius 2 it is 12 of 25.
    const std::uint32_t k = static_cast<std::uint32_t>((2 * r + 2) * r);
    // The counts are added up from the darkest value until they reach k. With radius 1, three
    // pixels of 10 and six of 20, the count is 3 after value 10, still below 4, and 9 at value 20,
    // so m is 20. The window has more than k entries for every radius from 1 up, which keeps m
    // within 255.
    std::uint32_t seen = 0;
    std::int32_t m = 0;
    while (seen + counts[m] < k) seen += counts[m++];
    const std::int32_t v = page.Row(y)[3 * x + channel];
    // A pixel near enough to m is kept. Threshold 0 always gives m, and threshold 255 leaves every
    // pixel as it was.
    return static_cast<std::uint8_t>(std::abs(v - m) <= threshold ? v : m);
}

::testing::AssertionResult MatchesOrderStat(const Page& before, const Page& after, std::int32_t r,
                                            std::int32_t threshold) {
    // The expected values come from the untouched copy. Computing them from the filtered page
    // would mix new pixels into the windows, as the filter writes over its input.
    for (std::int32_t y = 0; y < before.Height(); ++y)
        for (std::int32_t x = 0; x < before.Width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t expected = OrderStatModel(before, r, threshold, x, y, c);
                if (after.Row(y)[3 * x + c] != expected)
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << ", " << y << ") channel " << c << ": " << int(after.Row(y)[3 * x + c])
                           << ", expected " << int(expected);
            }
    for (std::int32_t y = 0; y < before.Height(); ++y)
        if (std::memcmp(before.Row(y) + 3 * before.Width(), after.Row(y) + 3 * after.Width(),
                        static_cast<std::size_t>(before.stride - 3 * before.Width())) != 0)
            return ::testing::AssertionFailure() << "the bytes after row " << y << " changed";
    return ::testing::AssertionSuccess();
}

TEST(OrderStatFilter, EveryRadiusAndThresholdMatchesTheModel) {
    struct Case {
        std::int32_t radius, threshold;
        Size page;
        Content content;
    };
    // Widths across the 16-byte blocks of radius 1 and the 512-column
    // stripes of the histograms, heights across the 32-row bands, pages
    // smaller than the window, and windows of more than 65535 pixels.
    const Case cases[] = {
        {1, 0, {1, 1}, Content::Noise},     {1, 0, {2, 5}, Content::Noise},     {1, 0, {6, 3}, Content::Ties},
        {1, 0, {17, 37}, Content::Noise},   {1, 20, {17, 37}, Content::Smooth}, {1, 32, {17, 37}, Content::Noise},
        {1, 255, {5, 2}, Content::Noise},   {1, 0, {530, 4}, Content::Smooth},  {2, 0, {17, 37}, Content::Noise},
        {2, 20, {17, 37}, Content::Ties},   {2, 32, {17, 37}, Content::Smooth}, {2, 255, {17, 37}, Content::Noise},
        {2, 0, {530, 4}, Content::Noise},   {2, 0, {3, 1}, Content::Noise},     {3, 0, {17, 37}, Content::Smooth},
        {3, 32, {17, 37}, Content::Ties},   {3, 20, {1, 40}, Content::Noise},   {5, 0, {17, 37}, Content::Noise},
        {5, 20, {17, 37}, Content::Smooth}, {5, 32, {17, 37}, Content::Ties},   {5, 255, {9, 9}, Content::Noise},
        {5, 0, {530, 4}, Content::Smooth},  {5, 0, {4, 3}, Content::Noise},     {128, 0, {6, 5}, Content::Noise},
        {200, 10, {3, 2}, Content::Smooth},
    };
    // Radius 128 is the smallest with more than 65535 pixels in its window: 257 x 257 = 66049,
    // against 255 x 255 = 65025 for radius 127.
    std::uint32_t seed = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "radius " << c.radius << " threshold " << c.threshold << " page " << c.page.width << "x"
                     << c.page.height << " content " << static_cast<int>(c.content));
        auto page = Picture(tvx::kRgb24, c.page.width, c.page.height, c.content, seed++);
        auto before = Copy(*page);
        ASSERT_EQ(tvx::kOk, tvx::OrderStatFilter(page->bits, page->Width(), page->Height(), page->stride, c.radius,
                                                 c.threshold, &GoOn, nullptr));
        EXPECT_TRUE(MatchesOrderStat(*before, *page, c.radius, c.threshold));
    }
}

// Radius 1 takes a selection network: by the 0-1 principle it is right for
// every input when it is right for every window of zeros and ones. Each of
// the 512 windows gets its own 3 x 3 tile, in each channel a different pair
// of values.
TEST(OrderStatFilter, RadiusOneIsRightForEveryWindowOfTwoValues) {
    auto page = RandomPage(tvx::kRgb24, 3 * 512, 3, 1);
    // The pairs are the full range, two neighbouring values, and one in falling order. In the last
    // a set bit means the smaller value, so that channel sees every pattern with its zeros and
    // ones exchanged.
    const std::uint8_t values[3][2] = {{0, 255}, {7, 8}, {200, 100}};
    for (std::int32_t pattern = 0; pattern < 512; ++pattern)
        for (std::int32_t cell = 0; cell < 9; ++cell) {
            const int bit = (pattern >> cell) & 1;
            // Bit number cell stands for row cell / 3 and column cell % 3 of the tile. Pattern 5
            // has bits 0 and 2 set, so its tile, which starts at column 15, has ones at both ends
            // of its top row.
            std::uint8_t* p = page->Row(cell / 3) + 3 * (3 * pattern + cell % 3);
            for (int c = 0; c < 3; ++c) p[c] = values[c][bit];
        }
    auto before = Copy(*page);
    ASSERT_EQ(tvx::kOk,
              tvx::OrderStatFilter(page->bits, page->Width(), page->Height(), page->stride, 1, 0, &GoOn, nullptr));
    EXPECT_TRUE(MatchesOrderStat(*before, *page, 1, 0));
    // The centre pixel of each tile: 1 when at least 6 of its 9 cells are.
    for (std::int32_t pattern = 0; pattern < 512; ++pattern) {
        // The filter takes the 4th smallest of 9, which is a zero as long as there are at least 4
        // zeros. It becomes a one when at most 3 remain, that is from 6 ones on. Only the centre
        // pixel can be checked this way, since its window is exactly the tile.
        const int ones = __builtin_popcount(static_cast<unsigned>(pattern));
        EXPECT_EQ(values[0][ones >= 6], page->Row(1)[3 * (3 * pattern + 1)]) << pattern;
    }
}

TEST(OrderStatFilter, ReportsTheCopyThenTheRowsInBands) {
    for (std::int32_t radius : {1, 3}) {
        SCOPED_TRACE(radius);
        auto page = RandomPage(tvx::kRgb24, 9, 70, 2);
        ProgressLog log;
        ASSERT_EQ(tvx::kOk, tvx::OrderStatFilter(page->bits, 9, 70, page->stride, radius, 0, &ProgressLog::Call, &log));
        // A nested meter of weights 1 and 2r + 1 over the whole span: the
        // copy ends at 1 / (2r + 2) of it, the rows after bands of 32 (each
        // stage starts with a report of 0, as every meter's stages do).
        const std::uint32_t unit = 1000000000u / (2 * radius + 2), rows = unit * (2 * radius + 1);
        // For radius 1 the unit is 250000000 and the rows get 750000000. The 70 rows fall into
        // bands ending at rows 31, 63 and 69, and each report uses the index of the band's last
        // row: the first is 250000000 + 31 x 750000000 / 70 = 582142857. The products are formed
        // in 64 bits because they pass 2^32.
        const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {
            {1, unit * (2 * radius + 2)},
            {2, 0},
            {2, unit},
            {2, 0},
            {2, unit + static_cast<std::uint32_t>(31ull * rows / 70)},
            {2, unit + static_cast<std::uint32_t>(63ull * rows / 70)},
            {2, unit + static_cast<std::uint32_t>(69ull * rows / 70)},
            {2, unit + rows},
            {3, unit + rows}};
        EXPECT_EQ(expected, log.calls);
        // A refusal after the first band leaves the later rows alone.
        auto stopped = RandomPage(tvx::kRgb24, 9, 70, 2);
        // The same seed and size give the pixels that page had before it was filtered. Now page
        // shows the finished result and before the starting point, and the stopped page has to
        // match each in part.
        auto before = Copy(*stopped);
        ProgressLog refusing;
        // The fifth call is the first to report rows, after rows 0 to 31 are done; the four before
        // it belong to the opening, the copy and the start of the rows' stage.
        refusing.refuseAt = 5;
        EXPECT_EQ(tvx::Cancelled, tvx::OrderStatFilter(stopped->bits, 9, 70, stopped->stride, radius, 0,
                                                       &ProgressLog::Call, &refusing));
        EXPECT_EQ(4, refusing.calls.back().first);
        EXPECT_EQ(0, std::memcmp(page->bits, stopped->bits, 32 * static_cast<std::size_t>(page->stride)));
        // The remaining 70 - 32 = 38 rows must still hold their original bytes, padding included.
        EXPECT_EQ(0, std::memcmp(before->Row(32), stopped->Row(32), 38 * static_cast<std::size_t>(page->stride)));
    }
}

TEST(OrderStatFilter, OutOfMemoryLeavesThePixelsAsTheyWere) {
    // Radius 1 runs the selection network and radius 4 the histograms, so the failures are tried
    // on both ways of working.
    for (std::int32_t radius : {1, 4}) {
        for (int allowed = 0; allowed < 6; ++allowed) {
            auto page = RandomPage(tvx::kRgb24, 12, 8, 3);
            auto before = Copy(*page);
            // The limit is set only after the page and its copy exist, so that it acts on the
            // filter alone. It has to be lifted again before the checks and the next round, which
            // allocate memory themselves.
            tvx::MemFailAfter(allowed);
            const tvx::ResultCode result =
                tvx::OrderStatFilter(page->bits, 12, 8, page->stride, radius, 0, &GoOn, nullptr);
            tvx::MemFailAfter(-1);
            // Once the filter succeeds, larger allowances have nothing more to show. The break
            // leaves only the inner loop, and the next radius starts again from 0.
            if (result == tvx::kOk) break;
            EXPECT_EQ(tvx::OutOfMemory, result) << radius << " " << allowed;
            EXPECT_TRUE(SameBytes(*page, *before)) << radius << " " << allowed;
        }
    }
}

// ---- Mosaic -------------------------------------------------------------------

// The cell of (x, y) with sizes cut to the page, and what it is painted with.
struct CellModel {
    // Callers must look at paints before using Sample or Mean: a requested size of 0 stays 0 here,
    // and both would divide by it.
    std::int32_t cellWidth, cellHeight;
    bool paints;
    CellModel(const Page& page, std::int32_t cw, std::int32_t ch) {
        paints = cw > 0 && ch > 0;
        cellWidth = std::min(cw, page.Width());
        cellHeight = std::min(ch, page.Height());
        // The test comes after the sizes are cut, so a 1000x1000 cell on a 1x1 page also counts as
        // nothing to paint.
        if (cellWidth == 1 && cellHeight == 1) paints = false;
    }
    // The sample's place: half the cell (rounded up) from its first pixel.
    std::pair<std::int32_t, std::int32_t> Sample(const Page& page, std::int32_t x, std::int32_t y) const {
        // The division finds the cell and the product its first column; for cells 5 wide, x = 6
        // lies in the cell that starts at 5.
        const std::int64_t x0 = x / cellWidth * static_cast<std::int64_t>(cellWidth);
        const std::int64_t y0 = y / cellHeight * static_cast<std::int64_t>(cellHeight);
        // On a page 7 wide with cells 5 wide, the second cell starts at 5 and its sample would be
        // at 5 + 3 = 8, so it is clamped to column 6. A cell of width 1 has an offset of 1 and
        // takes the column to its right.
        return {Clamp(x0 + (cellWidth + 1ll) / 2, page.Width()), Clamp(y0 + (cellHeight + 1ll) / 2, page.Height())};
    }
    // The rounded mean of channel c over the cell within the page.
    std::uint8_t Mean(const Page& page, std::int32_t x, std::int32_t y, int c) const {
        const std::int32_t x0 = x / cellWidth * cellWidth, y0 = y / cellHeight * cellHeight;
        // n counts the pixels really visited, so a cell cut off by the page's edge is divided by
        // its own smaller count.
        std::uint64_t sum = 0, n = 0;
        for (std::int32_t yy = y0;
             yy < std::min<std::int64_t>(page.Height(), static_cast<std::int64_t>(y0) + cellHeight); ++yy)
            for (std::int32_t xx = x0;
                 xx < std::min<std::int64_t>(page.Width(), static_cast<std::int64_t>(x0) + cellWidth); ++xx) {
                sum += ColourAt(page, xx, yy)[c];
                ++n;
            }
        // Adding half the count first rounds halves up: a sum of 7 over 2 pixels gives (7 + 1) / 2
        // = 4.
        return static_cast<std::uint8_t>((sum + n / 2) / n);
    }
};

// INT32_MAX would overflow if it were added to a cell's start in 32 bits. The last three entries
// paint nothing: a single pixel, and a zero in either direction.
const std::pair<std::int32_t, std::int32_t> kCells[] = {
    {2, 3}, {5, 1}, {1, 4}, {4, 4}, {1000, 1000}, {INT32_MAX, INT32_MAX}, {3, 7}, {1, 1}, {0, 3}, {3, 0}};
const Size kMosaicSizes[] = {{1, 1}, {7, 5}, {13, 11}, {33, 4}};

TEST(MosaicKernels, SamplingKeepsTheFormatAndTakesEachCellsSample) {
    std::uint32_t seed = 1300;
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (const Size& size : kMosaicSizes)
            for (const auto& cells : kCells) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " page " << size.width << "x" << size.height
                                                  << " cells " << cells.first << "x" << cells.second);
                auto page = RandomPage(format, size.width, size.height, seed++);
                auto before = Copy(*page);
                const tvx::MosaicCells arguments{cells.first, cells.second};
                ASSERT_EQ(tvx::kOk,
                          tvx::MosaicSampleKernels[tvx::MosaicSampleIndex(format)](*page, arguments, &GoOn, nullptr));
                ASSERT_EQ(format, page->format);
                // Sampling only moves pixel values about, so the colour table has to stay byte for
                // byte the same.
                EXPECT_EQ(0, std::memcmp(before->colours, page->colours, sizeof page->colours));
                const CellModel model(*before, cells.first, cells.second);
                for (std::int32_t y = 0; y < size.height; ++y)
                    for (std::int32_t x = 0; x < size.width; ++x) {
                        const auto s = model.paints ? model.Sample(*before, x, y) : std::make_pair(x, y);
                        // Raw values are compared here and not colours, so a wrong index is found
                        // even if two entries of the table show the same colour.
                        ASSERT_EQ(PixelAt(*before, s.first, s.second), PixelAt(*page, x, y))
                            << "pixel (" << x << ", " << y << ")";
                    }
            }
}

TEST(MosaicKernels, AveragingPaintsEachCellWithItsRoundedMeanColour) {
    std::uint32_t seed = 1700;
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (const Size& size : kMosaicSizes)
            for (const auto& cells : kCells) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " page " << size.width << "x" << size.height
                                                  << " cells " << cells.first << "x" << cells.second);
                auto page = RandomPage(format, size.width, size.height, seed++);
                auto before = Copy(*page);
                const tvx::MosaicCells arguments{cells.first, cells.second};
                ASSERT_EQ(tvx::kOk,
                          tvx::MosaicAverageKernels[tvx::MosaicAverageIndex(format)](*page, arguments, &GoOn, nullptr));
                // Grey pages stay grey; the indexed formats become Rgb24.
                ASSERT_EQ(format == tvx::kGray8 ? tvx::kGray8 : tvx::kRgb24, page->format);
                // The format check above applies to cells that paint nothing as well: a palette
                // page averaged with 1x1 cells still becomes Rgb24, with each pixel showing its
                // old colour. That is why the comparison goes through ColourAt on both pages.
                const CellModel model(*before, cells.first, cells.second);
                for (std::int32_t y = 0; y < size.height; ++y)
                    for (std::int32_t x = 0; x < size.width; ++x)
                        for (int c = 0; c < 3; ++c) {
                            const std::uint8_t expected =
                                model.paints ? model.Mean(*before, x, y, c) : ColourAt(*before, x, y)[c];
                            ASSERT_EQ(expected, ColourAt(*page, x, y)[c]) << "pixel (" << x << ", " << y << ") " << c;
                        }
            }
}

// Cells of more than 257 rows add their rows in 64-bit sums.
TEST(MosaicKernels, TallCellsAverageExactly) {
    // 257 rows of 255 add up to 65535, the most that 16 bits hold, while 550 rows can reach
    // 140250. The page also has a second row of cells only 50 high and a last column of cells only
    // 1 wide.
    auto page = RandomPage(tvx::kGray8, 3, 600, 5);
    auto before = Copy(*page);
    ASSERT_EQ(tvx::kOk, tvx::MosaicAverage8(page->bits, 3, 600, page->stride, 2, 550, &GoOn, nullptr));
    const CellModel model(*before, 2, 550);
    for (std::int32_t y = 0; y < 600; ++y)
        for (std::int32_t x = 0; x < 3; ++x) ASSERT_EQ(model.Mean(*before, x, y, 0), page->Row(y)[x]) << x << " " << y;
}

TEST(MosaicKernels, ReportsEachBandByItsFirstRowAndNothingWhenThereIsNothingToPaint) {
    auto page = RandomPage(tvx::kGray8, 7, 5, 6);
    ProgressLog log;
    // Cells 2 high divide the 5 rows into bands starting at rows 0, 2 and 4, the last with one
    // row. Those starts are the values reported between the opening and closing calls.
    ASSERT_EQ(tvx::kOk, tvx::MosaicSample8(page->bits, 7, 5, page->stride, 3, 2, &ProgressLog::Call, &log));
    const std::vector<std::pair<std::int32_t, std::uint32_t>> expected = {{1, 5}, {2, 0}, {2, 2}, {2, 4}, {3, 5}};
    EXPECT_EQ(expected, log.calls);
    for (const auto& cells : {std::make_pair(0, 2), std::make_pair(2, 0), std::make_pair(1, 1)}) {
        // The grey page is passed as a 24-bit one of width 2, whose 6 bytes per row fit in the 7
        // of the real page. The pixels must remain unchanged, as the page serves below as the
        // finished result.
        ProgressLog quiet;
        EXPECT_EQ(tvx::kOk, tvx::MosaicAverage24(page->bits, 2, 5, page->stride, cells.first, cells.second,
                                                 &ProgressLog::Call, &quiet));
        EXPECT_TRUE(quiet.calls.empty());
    }
    // A refusal after the first band leaves the others alone.
    auto stopped = RandomPage(tvx::kGray8, 7, 5, 6);
    auto before = Copy(*stopped);
    ProgressLog refusing;
    // The second call reports row 0 once the first band is painted, so rows 0 and 1 must be
    // finished and rows 2 to 4 must be untouched.
    refusing.refuseAt = 2;
    EXPECT_EQ(tvx::Cancelled,
              tvx::MosaicSample8(stopped->bits, 7, 5, stopped->stride, 3, 2, &ProgressLog::Call, &refusing));
    EXPECT_EQ(0, std::memcmp(page->Row(0), stopped->Row(0), 2 * static_cast<std::size_t>(page->stride)));
    EXPECT_EQ(0, std::memcmp(before->Row(2), stopped->Row(2), 3 * static_cast<std::size_t>(page->stride)));
}

TEST(MosaicKernels, RoundedMeansAreExactForEveryCellSize) {
    const std::uint64_t sizes[] = {
        1, 2, 3, 6, 7, 255, 256, 257, 1000, 4095, 65537, (1u << 22) - 3, 1u << 22, (1u << 22) + 1, 123456789};
    for (std::uint64_t n : sizes) {
        // The object is made once for a pixel count and then applied to many sums, and each answer
        // must equal the plain rounded division.
        const tvx::mosaic::RoundedMean mean(n);
        // Every sum of a small cell; for large ones the sums near each
        // quotient's edges and at both ends.
        std::vector<std::uint64_t> sums;
        if (n <= 1000) {
            // A sum of n bytes is at most 255 x n, so for n = 1000 this tries all 255001 possible
            // sums.
            for (std::uint64_t s = 0; s <= 255 * n; ++s) sums.push_back(s);
        } else {
            for (std::uint64_t q = 0; q <= 255; ++q)
                for (std::int64_t d = -2; d <= 2; ++d) {
                    // The rounded mean steps up to q at q x n - n / 2. For n = 4095 and q = 1 that
                    // is 2048: (2048 + 2047) / 4095 gives 1, while 2047 still gives 0. Two sums on
                    // either side are tried too. The arithmetic is signed because the values for q
                    // = 0 fall below zero and are then dropped.
                    const std::int64_t s = static_cast<std::int64_t>(q * n) - static_cast<std::int64_t>(n / 2) + d;
                    if (s >= 0 && static_cast<std::uint64_t>(s) <= 255 * n)
                        sums.push_back(static_cast<std::uint64_t>(s));
                }
            // The steps end about half a cell below the largest possible sum, so that sum is added
            // by itself.
            sums.push_back(255 * n);
        }
        for (std::uint64_t s : sums) ASSERT_EQ((s + n / 2) / n, mean(s)) << "n " << n << " sum " << s;
    }
}

}  // namespace
