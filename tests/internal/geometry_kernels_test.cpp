// The geometry kernels against a plain per-pixel model of each operation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "geometry/geometry_kernels.h"

namespace {

using geomtest::GoOn;
using geomtest::PixelAt;
using geomtest::RandomPage;
using tvx::Page;

// Where a source pixel lands: the model of each turn code.
struct Turned {
    std::int32_t x, y;
};
// Takes the size of the source, not of the result. On a 3 x 2 page, pixel (2, 0) lands at (0, 0)
// anticlockwise, at (0, 1) after a half turn and at (1, 2) clockwise.
Turned TurnModel(std::int32_t turn, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    switch (turn) {
    case tvx::kTurnAnticlockwise: return {y, w - 1 - x};
    case tvx::kTurnHalf: return {w - 1 - x, h - 1 - y};
    default: return {h - 1 - y, x};
    }
}

// Compares every pixel of the result with the model; reports the first miss.
::testing::AssertionResult MatchesTurn(const Page& source, const Page& result, std::int32_t turn) {
    const std::int32_t w = source.Width(), h = source.Height();
    // The quarter turns exchange width and height, so the expected shape depends on this.
    const bool quarter = turn != tvx::kTurnHalf;
    // Checked before the pixels: with a wrong shape, the model's coordinates could lie outside the
    // result.
    if (result.format != source.format || result.Width() != (quarter ? h : w) || result.Height() != (quarter ? w : h))
        return ::testing::AssertionFailure() << "shape " << result.Width() << "x" << result.Height();
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            // The model sends different source pixels to different places and both pages have
            // equally many, so walking the source covers each pixel of the result as well.
            const Turned t = TurnModel(turn, x, y, w, h);
            if (PixelAt(result, t.x, t.y) != PixelAt(source, x, y))
                return ::testing::AssertionFailure() << "source pixel (" << x << ", " << y << ")";
        }
    return ::testing::AssertionSuccess();
}

struct Size {
    std::int32_t width, height;
};
// The 8-bit kernel turns 16 x 16 blocks in bands of 1,024 destination rows;
// the 24-bit kernel builds 8 destination columns at a time in bands of 512
// rows. The sizes cover partial blocks, groups and bands.
const Size kTurnSizes[] = {{1, 1},   {3, 2},    {16, 16},  {17, 15},  {15, 33},  {64, 65},
                           {70, 33}, {300, 260}, {259, 40}, {1030, 19}, {600, 9}, {21, 1100}};

// In a quarter turn the source width becomes the number of destination rows. A width of 1030 thus
// gives a full band of 1,024 rows and a rest of 6, and 600 gives 512 and 88.
TEST(QuarterTurnKernels, EveryTurnOfEveryByteFormatMatchesTheModel) {
    // Moves on with each case, so a kernel does not see the same random stream twice.
    std::uint32_t seed = 1;
    for (std::int32_t format : {tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (const Size& size : kTurnSizes)
            for (std::int32_t turn = 0; turn < 3; ++turn) {
                SCOPED_TRACE(::testing::Message() << "format " << format << " size " << size.width << "x"
                                                  << size.height << " turn " << turn);
                auto source = RandomPage(format, size.width, size.height, seed++);
                // A separate copy of the raw bytes, to prove afterwards that the kernel only read
                // its source.
                std::vector<std::uint8_t> before(source->bits, source->bits + source->imageSize);
                Page result;
                // The index combines format and turn. The half turn in this table writes to a
                // second page, unlike the in-place one in HalfTurnKernels.
                ASSERT_EQ(tvx::kOk, tvx::QuarterTurnKernels[tvx::QuarterTurnIndex(format, turn)](*source, result, &GoOn,
                                                                                                 nullptr));
                EXPECT_TRUE(MatchesTurn(*source, result, turn));
                // Zero fill bytes are required of the quarter turns, whose rows get a new length.
                // For a half turn the test does not ask for them.
                if (turn != tvx::kTurnHalf) {
                    EXPECT_TRUE(geomtest::PaddingIsZero(result));
                }
                EXPECT_EQ(0, std::memcmp(before.data(), source->bits, before.size())) << "source changed";
                EXPECT_EQ(0, std::memcmp(source->colours, result.colours, sizeof result.colours));
                EXPECT_EQ(source->header.clrUsed, result.header.clrUsed);
            }
}

// The Mono1 turns go through Palette8 and back.
TEST(QuarterTurnKernels, Mono1TurnsAreExactForEveryWidth) {
    // Widths 1 to 70 end a row at every bit position and cross the 32-bit and 64-bit marks. The
    // height varies with the width from 1 to 19, because in a quarter turn it becomes the row
    // length of the result.
    for (std::int32_t width = 1; width <= 70; ++width)
        for (std::int32_t turn = 0; turn < 3; ++turn) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " turn " << turn);
            auto source = RandomPage(tvx::kMono1, width, 1 + width % 19, static_cast<std::uint32_t>(width * 3 + turn));
            Page result;
            ASSERT_EQ(tvx::kOk, tvx::QuarterTurnKernels[tvx::QuarterTurnIndex(tvx::kMono1, turn)](*source, result,
                                                                                                  &GoOn, nullptr));
            EXPECT_TRUE(MatchesTurn(*source, result, turn));
            // The half turn copies the source's fill bytes; the bits beyond
            // the width come out 0 in every turn.
            EXPECT_TRUE(turn == tvx::kTurnHalf ? geomtest::BitsBeyondWidthAreZero(result)
                                               : geomtest::PaddingIsZero(result));
            // The detour through Palette8 must give back a two-colour page, with the colours under
            // the same indices as before.
            EXPECT_EQ(2u, result.header.clrUsed);
            EXPECT_EQ(0, std::memcmp(source->colours, result.colours, 2 * sizeof(tvx::ColourEntry)));
        }
}

// In-place kernels: the page is compared with a copy taken before.
std::unique_ptr<Page> Copy(const Page& page) {
    // The duplicate also carries the fill bytes, which the flip tests below compare.
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &GoOn, nullptr));
    return copy;
}

TEST(FlipKernels, MirrorReversesEveryRowForEveryWidth) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (std::int32_t width = 1; width <= 70; ++width) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " width " << width);
            // The last round uses a width of 300 instead of 70, to give the kernels a long row as
            // well.
            auto page = RandomPage(format, width + (width == 70 ? 230 : 0), 3, static_cast<std::uint32_t>(width));
            auto before = Copy(*page);
            ASSERT_EQ(tvx::kOk, tvx::FlipKernels[tvx::FlipIndex(format, tvx::kFlipMirror)](*page, &GoOn, nullptr));
            // The bits beyond the width come out 0, even from garbage.
            EXPECT_TRUE(geomtest::BitsBeyondWidthAreZero(*page));
            // Read from the page, since the loop variable is not the real width in the last round.
            const std::int32_t w = page->Width();
            for (std::int32_t y = 0; y < 3; ++y) {
                for (std::int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(PixelAt(*before, w - 1 - x, y), PixelAt(*page, x, y)) << "x " << x << " y " << y;
                // The row's fill bytes are not touched.
                const std::int32_t used = geomtest::RowBytes(*page);
                // An Rgb24 row of 5 pixels uses 15 bytes of a stride of 16, so one byte is
                // compared. Where the pixels fill the stride the length is 0 and the comparison
                // holds trivially.
                EXPECT_EQ(0, std::memcmp(before->Row(y) + used, page->Row(y) + used,
                                         static_cast<std::size_t>(page->stride - used)));
            }
        }
}

TEST(FlipKernels, UpsideDownSwapsWholeStoredRowsAndKeepsTheMiddleRow) {
    // Heights 1 to 6 give both odd and even counts. With 5 rows, row 2 is its own partner and must
    // come out unchanged.
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (std::int32_t height = 1; height <= 6; ++height) {
            auto page = RandomPage(format, 13, height, static_cast<std::uint32_t>(height + 40 * format));
            auto before = Copy(*page);
            ASSERT_EQ(tvx::kOk, tvx::FlipKernels[tvx::FlipIndex(format, tvx::kFlipUpsideDown)](*page, &GoOn, nullptr));
            // The full stride is compared, so the fill bytes must travel with their row here,
            // while the mirror leaves them in place.
            const auto stride = static_cast<std::size_t>(page->stride);
            for (std::int32_t y = 0; y < height; ++y)
                EXPECT_EQ(0, std::memcmp(before->Row(height - 1 - y), page->Row(y), stride))
                    << "format " << format << " height " << height << " row " << y;
        }
}

TEST(HalfTurnKernels, InPlaceHalfTurnMovesEveryPixelToTheOppositeCorner) {
    // Mono1 runs through every width because its bits have to be realigned when a row ends inside
    // a byte. The byte formats have no such case, and steps of 7 are enough.
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (std::int32_t width = 1; width <= 70; width += (format == tvx::kMono1 ? 1 : 7)) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " width " << width);
            // Heights from 1 to 5 include odd ones, where the middle row has no partner to swap
            // with but must still be reversed.
            auto page = RandomPage(format, width, 1 + width % 5, static_cast<std::uint32_t>(width * 11 + format));
            auto before = Copy(*page);
            ASSERT_EQ(tvx::kOk, tvx::HalfTurnKernels[tvx::HalfTurnIndex(format)](*page, &GoOn, nullptr));
            EXPECT_TRUE(MatchesTurn(*before, *page, tvx::kTurnHalf));
        }
}

// The Mono1 crop is tested on its own: a source colour count of 1 keeps the
// colour compaction out of it.
TEST(CropKernels, Mono1CropIsExactForEveryWidthAndOffset) {
    // The offsets 0 to 15 cover each bit position within a byte, both in the first byte and in the
    // second.
    for (std::int32_t width = 1; width <= 70; ++width)
        for (std::int32_t x = 0; x <= 15; ++x)
            for (std::int32_t extra : {0, 1, 7, 8, 9}) {
                // The parts cannot overlap, as extra stays below 10 and x * 10 below 1000, so each
                // combination has its own seed.
                const auto seed = static_cast<std::uint32_t>(width * 1000 + x * 10 + extra);
                auto source = RandomPage(tvx::kMono1, x + width + extra, 3, seed);
                source->header.clrUsed = 1;
                Page result;
                // The rectangle leaves out the first of the three rows, so a kernel that ignored y
                // would copy the wrong ones.
                ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(tvx::kMono1)](*source, result, {x, 1, width, 2},
                                                                                  &GoOn, nullptr));
                ASSERT_EQ(width, result.Width());
                ASSERT_EQ(2, result.Height());
                for (std::int32_t y = 0; y < 2; ++y)
                    for (std::int32_t i = 0; i < width; ++i)
                        ASSERT_EQ(PixelAt(*source, x + i, y + 1), PixelAt(result, i, y))
                            << "width " << width << " x " << x << " extra " << extra << " pixel " << i;
                // With pixels to the right of the rectangle, the last byte read from the source
                // may hold bits that do not belong to the crop. They must be cleared, not copied
                // along.
                ASSERT_TRUE(geomtest::PaddingIsZero(result)) << "width " << width << " x " << x;
            }
}

TEST(CropKernels, ByteFormatCropsCopyTheRectangle) {
    struct Case {
        std::int32_t format, x, y, width, height;
    };
    // Whole page, inner part and outermost edge: column 36 and row 19 are the last ones of the 37
    // x 20 source.
    const Case cases[] = {{tvx::kGray8, 0, 0, 37, 20}, {tvx::kGray8, 5, 3, 1, 1},   {tvx::kGray8, 36, 19, 1, 1},
                          {tvx::kRgb24, 0, 0, 37, 20}, {tvx::kRgb24, 7, 2, 29, 11}, {tvx::kRgb24, 36, 0, 1, 20},
                          {tvx::kPalette8, 3, 4, 20, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " rect " << c.x << "," << c.y << " " << c.width
                                          << "x" << c.height);
        auto source = RandomPage(c.format, 37, 20, static_cast<std::uint32_t>(c.x * 31 + c.width));
        // Palette8 gets a colour count of 1 for the same reason as the Mono1 test above: its
        // indices then stay as they are and can be compared directly.
        source->header.clrUsed = c.format == tvx::kPalette8 ? 1 : source->header.clrUsed;
        Page result;
        ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(c.format)](*source, result, {c.x, c.y, c.width, c.height},
                                                                       &GoOn, nullptr));
        ASSERT_EQ(c.width, result.Width());
        ASSERT_EQ(c.height, result.Height());
        for (std::int32_t y = 0; y < c.height; ++y)
            for (std::int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(PixelAt(*source, c.x + x, c.y + y), PixelAt(result, x, y)) << x << "," << y;
        EXPECT_TRUE(geomtest::PaddingIsZero(result));
        EXPECT_EQ(source->header.clrUsed, result.header.clrUsed);
    }
}

// The kernels do not clamp. Clamping belongs to the library call, and a rectangle that reaches
// outside is refused here with InvalidArgument.
TEST(CropKernels, RefuseARectangleOutsideTheSource) {
    auto source = RandomPage(tvx::kGray8, 10, 10, 5);
    using Rect = tvx::PageRect;
    // Negative starts, 9 + 2 = 11 beyond the size of 10, and a negative height. With a width of
    // 0x7FFFFFFF, adding x = 1 would exceed a signed 32-bit integer, so a wrapped sum must not
    // pass the check.
    for (const Rect& r : {Rect{-1, 0, 2, 2}, Rect{0, -1, 2, 2}, Rect{9, 0, 2, 1}, Rect{0, 9, 1, 2},
                          Rect{1, 1, 0x7FFFFFFF, 1}, Rect{1, 1, 1, -1}})
        for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kRgb24}) {
            auto page = RandomPage(format, 10, 10, 5);
            Page result;
            EXPECT_EQ(tvx::InvalidArgument, tvx::CropKernels[tvx::CropIndex(format)](*page, result, r, &GoOn, nullptr));
        }
}

TEST(CropKernels, WidthZeroFailsFromTheAllocation) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kRgb24}) {
        auto source = RandomPage(format, 10, 10, 6);
        Page result;
        // A width of 0 lies within the source and passes the rectangle check. The error comes
        // later, from allocating the result, and is therefore Failed and not InvalidArgument.
        EXPECT_EQ(tvx::Failed, tvx::CropKernels[tvx::CropIndex(format)](*source, result, {2, 2, 0, 3}, &GoOn, nullptr));
        EXPECT_FALSE(result.HasPixels());
    }
}

TEST(FlipPage, FlipsWithoutReportingAndRefusesAPageWithoutPixels) {
    auto page = RandomPage(tvx::kRgb24, 9, 4, 8);
    auto before = Copy(*page);
    ASSERT_EQ(tvx::kOk, tvx::FlipRows(*page));
    // Nine pixels take 27 bytes and one fill byte makes 28, so whole stored rows are compared.
    for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(0, std::memcmp(before->Row(3 - y), page->Row(y), 28));
    // Mirroring after the flip makes a half turn, so the opposite corners (8, 3) and (0, 0) have
    // changed places.
    ASSERT_EQ(tvx::kOk, tvx::MirrorRows(*page));
    EXPECT_EQ(PixelAt(*before, 8, 3), PixelAt(*page, 0, 0));
    EXPECT_EQ(PixelAt(*before, 0, 0), PixelAt(*page, 8, 3));
    Page empty;
    EXPECT_EQ(tvx::Failed, tvx::FlipRows(empty));
}

}  // namespace
