// TVX_Place, TVX_Tile and TVX_Fill through the exported functions: the
// checks before anything changes, pages placed and tiled onto themselves and
// others, the clamps, the formats pages end in, and the progress the host
// sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

constexpr uint32_t kRed = 0x0000FFu, kBlack = 0x000000u, kWhite = 0xFFFFFFu;

// Owns one library image for the length of a scope, so a failed ASSERT that leaves a test early
// still removes it. The pixel helpers give tests a known picture to compute expectations from.
class Image {
public:
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    // The destructor removes the handle, so a copy would remove the same image a second time.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // Appends a page (bits 1, 8 or 24) whose pixel (x, y) is Colour(x, y)
    // (1-bit pages: black and white), made grey when asked.
    int32_t Add(int32_t bits, int32_t width, int32_t height, bool grey = false) {
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, kBlack));
        // The page was appended, so its index is the new count less one.
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, x, y, bits == 1 ? ((x + y) % 2 ? kWhite : kBlack) : Colour(x, y)));
        // The conversion comes after the pixels are set, so the greys derive from the Colour
        // pattern. A 24-bit page made grey this way reports 8 from Bits.
        if (grey) {
            EXPECT_EQ(0, TVX(TVX_ToGrayscale)(handle_, page));
        }
        return page;
    }
    // Each column adds 0x11 to the lowest byte and each row adds 0x11 to the next one, so pixels
    // of the small test pages differ from each other. Pixel (3, 1) is 0x102030 + 0x33 + 0x1100 =
    // 0x103163. Up to x = 12 and y = 13 neither byte carries into its neighbour.
    static uint32_t Colour(int32_t x, int32_t y) { return 0x102030u + static_cast<uint32_t>(x) * 0x000011u + static_cast<uint32_t>(y) * 0x001100u; }
    uint32_t Pixel(int32_t page, int32_t x, int32_t y) const {
        return static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y));
    }
    // Pixels are listed row by row, so pixel (x, y) is at index y * width + x. Tests rely on this
    // when they patch or pick single entries.
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < TVX(TVX_GetPageHeight)(handle_, page); ++y)
            for (int32_t x = 0; x < TVX(TVX_GetPageWidth)(handle_, page); ++x) out.push_back(Pixel(page, x, y));
        return out;
    }
    // 24, 8 or 1: from the number of colour-table entries the host sees.
    int32_t Bits(int32_t page) const {
        // The call replaces the starting 256 with the size of the table. No entries means 24 bits,
        // two mean 1 bit, and any other count is taken as 8, grey pages included.
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, nullptr, &count));
        return count == 0 ? 24 : count == 2 ? 1 : 8;
    }

private:
    TVX_IMAGE handle_;
};

// Built at start-up, it hands over the calls as lambdas in two lists. In the first, h stands in
// one image argument while v fills the other. In the second, v is both images and the second
// parameter is used as a page index. Place and Tile appear twice in each list because they take a
// destination and a source.
static const tvxtest::HandleCallRegistration kPlaceFillCalls(
    {
        {"TVX_Place", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_Place)(h, 0, 0, 0, 2, 2, v, 0, 0, 0); }},
        {"TVX_Place (source)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_Place)(v, 0, 0, 0, 2, 2, h, 0, 0, 0); }},
        {"TVX_Tile", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_Tile)(h, 0, 0, 0, v, 0); }},
        {"TVX_Tile (source)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_Tile)(v, 0, 0, 0, h, 0); }},
        {"TVX_Fill", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Fill)(h, 0, 0, 0, 1, 1, kRed); }},
    },
    {
        {"TVX_Place", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Place)(v, page, 0, 0, 2, 2, v, 0, 0, 0); }},
        {"TVX_Place (source)", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Place)(v, 0, 0, 0, 2, 2, v, page, 0, 0); }},
        {"TVX_Tile", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Tile)(v, page, 0, 0, v, 0); }},
        {"TVX_Tile (source)", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Tile)(v, 0, 0, 0, v, page); }},
        {"TVX_Fill", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Fill)(v, page, 0, 0, 1, 1, kRed); }},
    });

// ---- Checks --------------------------------------------------------------

TEST(PlaceTileFill, ArgumentsOutsideThePagesAreRefusedBeforeAnythingChanges) {
    Image image;
    image.Add(8, 5, 4);
    image.Add(8, 3, 3);
    // This copy has to be taken before the array below, because building the array already makes
    // the calls.
    const std::vector<uint32_t> before = image.Pixels(0);
    const TVX_IMAGE h = image.handle();
    // The calls run in order while the array is initialised, and only their results are kept. Each
    // has one argument out of range, so a wrong code points to one check. The handle h + 1 stands
    // for an image that does not exist.
    const std::pair<const char*, TVX_RESULT> calls[] = {
        {"place x", TVX(TVX_Place)(h, 0, -1, 0, 2, 2, h, 1, 0, 0)},
        {"place y", TVX(TVX_Place)(h, 0, 0, -1, 2, 2, h, 1, 0, 0)},
        {"place source x", TVX(TVX_Place)(h, 0, 0, 0, 2, 2, h, 1, -1, 0)},
        {"place source y", TVX(TVX_Place)(h, 0, 0, 0, 2, 2, h, 1, 0, -1)},
        {"place every page", TVX(TVX_Place)(h, -1, 0, 0, 2, 2, h, 1, 0, 0)},
        {"place from every page", TVX(TVX_Place)(h, 0, 0, 0, 2, 2, h, -1, 0, 0)},
        {"place from no image", TVX(TVX_Place)(h, 0, 0, 0, 2, 2, 0, 0, 0, 0)},
        {"tile x", TVX(TVX_Tile)(h, 0, -1, 0, h, 1)},
        {"tile y", TVX(TVX_Tile)(h, 0, 0, -1, h, 1)},
        {"tile every page", TVX(TVX_Tile)(h, -1, 0, 0, h, 1)},
        {"tile from no image", TVX(TVX_Tile)(h, 0, 0, 0, h + 1, 0)},
        {"fill x", TVX(TVX_Fill)(h, -1, -1, 0, 1, 1, kRed)},
        {"fill y", TVX(TVX_Fill)(h, -1, 0, -1, 1, 1, kRed)},
        {"fill width 0", TVX(TVX_Fill)(h, -1, 0, 0, 0, 1, kRed)},
        {"fill height -2", TVX(TVX_Fill)(h, 0, 0, 0, 1, -2, kRed)},
    };
    for (const auto& call : calls) EXPECT_EQ(TVX_INVALID_ARGUMENT, call.second) << call.first;
    // A successful Place or Tile turns a palette destination into 24 bits, so a depth of 8 shows
    // that the refusal came before the conversion.
    EXPECT_EQ(8, image.Bits(0)) << "not converted";
    EXPECT_EQ(before, image.Pixels(0));

    Image empty;
    // The rectangle itself is valid here. Selecting all pages of an image that has none is a
    // generic failure, not an invalid argument.
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Fill)(empty.handle(), -1, 0, 0, 1, 1, kRed)) << "no page to fill";
}

// A sync callback that returns 0 denies the call.
int32_t TVX_CALL Refuse(int32_t, int32_t) { return 0; }

TEST(PlaceTileFill, ARefusedSyncIsBusy) {
    Image image;
    image.Add(24, 2, 2);
    // The callback is set without an image handle, so it is not bound to this image and has to be
    // taken away again below.
    ASSERT_EQ(0, TVX(TVX_SetSync)(&Refuse, 0));
    const TVX_IMAGE h = image.handle();
    // The copy would put pixel (1, 1) on pixel (0, 0), and the tile and fill calls aim at (0, 0)
    // as well. That makes this one pixel enough to show at the end whether a refused call wrote
    // anything.
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Place)(h, 0, 0, 0, 1, 1, h, 0, 1, 1));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Tile)(h, 0, 0, 0, h, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Fill)(h, 0, 0, 0, 1, 1, kRed));
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    EXPECT_EQ(Image::Colour(0, 0), image.Pixel(0, 0, 0));
}

// ---- Place and tile ------------------------------------------------------

TEST(Place, OntoItselfUpwardsDownwardsAndSideways) {
    struct Case {
        const char* name;
        int32_t x, y, sourceX, sourceY;
    };
    // Source and destination overlap in each case, in different directions, so no single fixed
    // copying order suits them all. For one row down, rows 0 to 3 go to rows 1 to 4: copying from
    // the top would overwrite row 1 before it is read.
    const Case cases[] = {
        {"one row up", 0, 0, 0, 1}, {"one row down", 0, 1, 0, 0}, {"two columns left", 0, 0, 2, 0},
        {"right and down", 1, 2, 0, 0}, {"left and up", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        Image image;
        image.Add(24, 5, 6);
        ASSERT_EQ(0, TVX(TVX_Place)(image.handle(), 0, c.x, c.y, 3, 4, image.handle(), 0, c.sourceX, c.sourceY)) << c.name;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                // The expectation comes from the original pattern, not from the page. For one row
                // down, pixel (0, 1) lies inside and must be Colour(0, 0), while (3, 1) lies
                // outside and keeps its own colour.
                const bool inside = x >= c.x && x < c.x + 3 && y >= c.y && y < c.y + 4;
                const uint32_t want = inside ? Image::Colour(x - c.x + c.sourceX, y - c.y + c.sourceY) : Image::Colour(x, y);
                EXPECT_EQ(want, image.Pixel(0, x, y)) << c.name << ": pixel " << x << "," << y;
            }
    }
}

// From (1, 1) a 7 x 5 page has 6 x 4 pixels left, exactly two tiles across and two down. Pixel (4,
// 3) is offset (3, 2), which wraps to source pixel (0, 0). Row 0 and column 0 lie before the start
// and stay as they were.
TEST(Tile, ThreeByTwoFromOneOneOntoSevenByFive) {
    Image image, source;
    image.Add(24, 7, 5);
    source.Add(24, 3, 2);
    ASSERT_EQ(0, TVX(TVX_Tile)(image.handle(), 0, 1, 1, source.handle(), 0));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const uint32_t want = x == 0 || y == 0 ? Image::Colour(x, y) : Image::Colour((x - 1) % 3, (y - 1) % 2);
            EXPECT_EQ(want, image.Pixel(0, x, y)) << x << "," << y;
        }
}

TEST(Tile, APageOntoItselfRepeatsItsPictureAsItWas) {
    Image image;
    image.Add(8, 6, 5);
    // Starting at (2, 1) leaves 4 x 4 pixels, less than one 6 x 5 tile, so no wrapping is
    // expected. Pixel (4, 2) must show the original (2, 1). Reading the page after that pixel had
    // been overwritten would give the colour of (0, 0) instead.
    ASSERT_EQ(0, TVX(TVX_Tile)(image.handle(), 0, 2, 1, image.handle(), 0));
    EXPECT_EQ(24, image.Bits(0));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t want = x < 2 || y < 1 ? Image::Colour(x, y) : Image::Colour(x - 2, y - 1);
            EXPECT_EQ(want, image.Pixel(0, x, y)) << x << "," << y;
        }
}

TEST(Place, AGreySourceLeavesAPaletteDestination24BitAndItselfGrey) {
    Image image;
    image.Add(8, 6, 4);
    // The page starts at 24 bits and becomes 8-bit grey inside Add.
    image.Add(24, 4, 4, true);
    const std::vector<uint32_t> greys = image.Pixels(1);
    ASSERT_EQ(0, TVX(TVX_Place)(image.handle(), 0, 1, 1, 2, 2, image.handle(), 1, 0, 0));
    EXPECT_EQ(24, image.Bits(0));
    EXPECT_EQ(8, image.Bits(1));
    EXPECT_EQ(greys, image.Pixels(1));
    EXPECT_EQ(greys[0], image.Pixel(0, 1, 1));
    // Index 4 + 1 is pixel (1, 1) of the 4 x 4 source. Placed from (1, 1), it lands on (2, 2).
    EXPECT_EQ(greys[4 + 1], image.Pixel(0, 2, 2));
    // The rectangle covers columns 1 and 2, so column 3 is the first to its right. It must keep
    // its colour through the conversion to 24 bits.
    EXPECT_EQ(Image::Colour(3, 1), image.Pixel(0, 3, 1));
}

TEST(Place, TheRectangleIsCutToFitBothPages) {
    struct Case {
        const char* name;
        int32_t x, y, width, height, sourceX, sourceY;
        // The rectangle left after the cut, worked out by hand. Positions past an edge move to the
        // last row or column: (9, 9) becomes (5, 4) and source (7, 7) becomes (3, 2), which leaves
        // one pixel. A size of -1 takes what fits: from x = 1 the destination has 5 columns but
        // the source only 4.
        int32_t left, top, columns, rows, fromX, fromY;  // what is copied
    };
    // Destination 6 x 5, source 4 x 3.
    const Case cases[] = {
        {"inside", 1, 1, 2, 2, 1, 0, 1, 1, 2, 2, 1, 0},
        {"beyond the source", 0, 0, 10, 10, 1, 1, 0, 0, 3, 2, 1, 1},
        {"beyond the destination", 4, 3, 10, 10, 0, 0, 4, 3, 2, 2, 0, 0},
        {"the rest", 1, 0, -1, -1, 0, 0, 1, 0, 4, 3, 0, 0},
        {"positions past the edges", 9, 9, 3, 3, 7, 7, 5, 4, 1, 1, 3, 2},
        {"nothing", 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Image image, source;
        image.Add(8, 6, 5);
        source.Add(24, 4, 3);
        // Source colours have 0x80 in the top colour byte where Colour has 0x10, so a copied pixel
        // cannot be mistaken for an old one.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(0, TVX(TVX_SetPixel)(source.handle(), 0, x, y, 0x800000u + static_cast<uint32_t>(x * 16 + y)));
        ASSERT_EQ(0, TVX(TVX_Place)(image.handle(), 0, c.x, c.y, c.width, c.height, source.handle(), 0, c.sourceX, c.sourceY))
            << c.name;
        EXPECT_EQ(24, image.Bits(0)) << c.name << ": converted also when nothing is copied";
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                // For the case past the edges only (5, 4) is inside, and it expects 0x800000 + 3 *
                // 16 + 2 = 0x800032.
                const bool inside = x >= c.left && x < c.left + c.columns && y >= c.top && y < c.top + c.rows;
                const uint32_t want = inside ? 0x800000u + static_cast<uint32_t>((x - c.left + c.fromX) * 16 + y - c.top + c.fromY)
                                             : Image::Colour(x, y);
                EXPECT_EQ(want, image.Pixel(0, x, y)) << c.name << ": pixel " << x << "," << y;
            }
    }
}

using Calls = std::vector<std::pair<int32_t, uint32_t>>;

// Records one undisturbed run first, then repeats it with a refusal at each recorded index. This
// works only if equal runs make equal calls. Each recorded call is a pair of phase and units.
TEST(PlaceTileFill, ProgressEndsWithPhase3OrPhase4) {
    // A palette destination and a grey source: two conversions and the rows,
    // three stages of 333,333,333 units.
    Image source;
    source.Add(24, 4, 4, true);
    for (int tile = 0; tile < 2; ++tile) {
        SCOPED_TRACE(tile ? "tile" : "place");
        // Each run needs a new destination: the first one leaves it at 24 bits, and a second run
        // on it would no longer have that conversion stage. The grey source is shared between the
        // runs.
        auto run = [&](tvxtest::ProgressRecorder& recorder) {
            Image image;
            image.Add(8, 6, 4);
            EXPECT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&recorder)));
            return tile ? TVX(TVX_Tile)(image.handle(), 0, 1, 1, source.handle(), 0)
                        : TVX(TVX_Place)(image.handle(), 0, 1, 1, 3, 3, source.handle(), 0, 0, 0);
        };
        tvxtest::ProgressRecorder all;
        ASSERT_EQ(0, run(all));
        // Start, the ends of the two conversions and the closing call make four at the least.
        ASSERT_GE(all.calls.size(), 4u);
        // The total is three times 333,333,333, so it ends one short of a full 1,000,000,000.
        EXPECT_EQ((std::pair<int32_t, uint32_t>(1, 999999999u)), all.calls.front());
        EXPECT_EQ((std::pair<int32_t, uint32_t>(3, 999999999u)), all.calls.back());
        EXPECT_EQ(1u, all.Count(3));
        bool first = false, second = false;
        for (const auto& call : all.calls) {
            // The comparison binds tighter than the assignment, so a flag stays set once its call
            // has been seen.
            first |= call == std::pair<int32_t, uint32_t>(2, 333333333u);
            second |= call == std::pair<int32_t, uint32_t>(2, 666666666u);
        }
        EXPECT_TRUE(first && second) << "the end of each conversion";
        // Every host call refused in turn: the call is cancelled and the
        // host's last call is phase 4.
        // The answer to the end of the rows, the last before phase 3, is
        // not looked at: the work is done.
        for (size_t refuse = 0; refuse + 2 < all.calls.size(); ++refuse) {
            tvxtest::ProgressRecorder recorder;
            // The index counts from 0 over all host calls, the phase 1 call included, so refusing
            // at the very start is covered too.
            recorder.cancelAt = refuse;
            EXPECT_EQ(TVX_CANCELLED, run(recorder)) << "refusing call " << refuse;
            ASSERT_FALSE(recorder.calls.empty());
            EXPECT_EQ(4, recorder.calls.back().first) << "refusing call " << refuse;
            EXPECT_EQ(0u, recorder.Count(3)) << "refusing call " << refuse;
        }
        tvxtest::ProgressRecorder late;
        // With n calls recorded, n - 1 is phase 3 and n - 2 is the end of the rows, the one
        // refusal that still lets the call succeed.
        late.cancelAt = all.calls.size() - 2;
        EXPECT_EQ(0, run(late));
        EXPECT_EQ(3, late.calls.back().first);
    }
}

// ---- Fill ----------------------------------------------------------------

TEST(Fill, APaletteOf255ColoursTakesOneMoreThenBecomes24Bit) {
    // 16 x 16 pixels of 255 colours: pixel i of its own colour for i < 254,
    // the page's first colour at pixels 254 and 255.
    Image palette;
    // The new page is filled with 0x000001, which becomes its first colour and remains only where
    // the loop below does not write.
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(palette.handle(), -1, 8, 16, 16, 0x000001u));
    for (uint32_t i = 0; i < 254; ++i)
        ASSERT_EQ(0, TVX(TVX_SetPixel)(palette.handle(), 0, static_cast<int32_t>(i % 16), static_cast<int32_t>(i / 16),
                                       0x010000u + i * 0x000100u));
    // 254 colours from the loop and the one the page was created with.
    EXPECT_EQ(255, TVX(TVX_CountColors)(palette.handle(), 0));
    // Position (14, 15) is pixel 15 * 16 + 14 = 254, one of the two that still have the first
    // colour. Pixel 255 goes on using it, so no colour drops out when the new one is added.
    ASSERT_EQ(0, TVX(TVX_Fill)(palette.handle(), 0, 14, 15, 1, 1, 0xFF00FFu));
    EXPECT_EQ(8, palette.Bits(0));
    EXPECT_EQ(0xFF00FFu, static_cast<uint32_t>(TVX(TVX_GetPaletteItem)(palette.handle(), 0, 255))) << "appended as entry 255";
    EXPECT_EQ(0xFF00FFu, palette.Pixel(0, 14, 15));
    EXPECT_EQ(0x000001u, palette.Pixel(0, 15, 15));
    // All 256 entries are now used by some pixel, and the conversion that follows must keep each
    // of those colours.
    const std::vector<uint32_t> before = palette.Pixels(0);
    // The table is full: another colour makes the page 24-bit.
    ASSERT_EQ(0, TVX(TVX_Fill)(palette.handle(), 0, 0, 0, 1, 1, 0x00FF00u));
    EXPECT_EQ(24, palette.Bits(0));
    std::vector<uint32_t> want = before;
    want[0] = 0x00FF00u;
    EXPECT_EQ(want, palette.Pixels(0));
}

TEST(Fill, PagesKeepTheirFormatWhileTheyCanHoldTheColour) {
    struct Case {
        const char* name;
        int32_t bits;
        bool grey;
        uint32_t colour;
        int32_t bitsAfter;
    };
    // The grey cases begin at 24 bits because Add converts them, so the page being filled is
    // already 8-bit grey. White with its top byte set must count as plain white; otherwise the
    // 1-bit page would have to change its format.
    const Case cases[] = {
        {"black on black and white", 1, false, kBlack, 1},
        {"white on black and white", 1, false, kWhite | 0xFF000000u, 1},
        {"red on black and white", 1, false, kRed, 8},
        {"grey on grey", 24, true, 0x777777u, 8},
        {"red on grey", 24, true, kRed, 24},
        {"red on a palette", 8, false, kRed, 8},
        {"red on 24-bit", 24, false, kRed, 24},
    };
    for (const Case& c : cases) {
        Image image;
        image.Add(c.bits, 9, 4, c.grey);
        std::vector<uint32_t> want = image.Pixels(0);
        ASSERT_EQ(0, TVX(TVX_Fill)(image.handle(), 0, 2, 1, 5, 2, c.colour)) << c.name;
        EXPECT_EQ(c.bitsAfter, image.Bits(0)) << c.name;
        // The fill covers columns 2 to 6 of rows 1 and 2. On a page 9 wide the first of these
        // pixels is index 1 * 9 + 2 = 11. The top byte is masked off because reading a pixel back
        // does not return it.
        for (int32_t y = 1; y < 3; ++y)
            for (int32_t x = 2; x < 7; ++x) want[static_cast<size_t>(y * 9 + x)] = c.colour & 0xFFFFFFu;
        EXPECT_EQ(want, image.Pixels(0)) << c.name;
    }
    // Red on black and white: the two colours stay, red is the third entry.
    Image mono;
    mono.Add(1, 9, 4);
    ASSERT_EQ(0, TVX(TVX_Fill)(mono.handle(), 0, 2, 1, 5, 2, kRed));
    EXPECT_EQ(kBlack, static_cast<uint32_t>(TVX(TVX_GetPaletteItem)(mono.handle(), 0, 0)));
    EXPECT_EQ(kWhite, static_cast<uint32_t>(TVX(TVX_GetPaletteItem)(mono.handle(), 0, 1)));
    EXPECT_EQ(kRed, static_cast<uint32_t>(TVX(TVX_GetPaletteItem)(mono.handle(), 0, 2)));
}

TEST(Fill, AHostWithAProgressCallbackSeesEveryRow) {
    // One page, one stage; a 1-bit fill is half of it, the other half the
    // look for colours it hid: rows k = 1 .. 8 at 62,500,000 x k.
    Image image;
    image.Add(1, 16, 8);
    tvxtest::ProgressRecorder recorder;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&recorder)));
    // The height of 100 is cut to the 8 rows of the page, so the row steps follow the rows filled
    // and not the height asked for.
    ASSERT_EQ(0, TVX(TVX_Fill)(image.handle(), 0, 1, 0, 5, 100, kBlack));
    // The position only moves forward, so the row calls must come in rising order, though other
    // calls may lie between them. Once a row is missing it stays at the end, and the later rows
    // fail as well.
    size_t at = 0;
    for (uint32_t k = 1; k <= 8; ++k) {
        const std::pair<int32_t, uint32_t> row(2, 62500000u * k);
        while (at < recorder.calls.size() && recorder.calls[at] != row) ++at;
        EXPECT_LT(at, recorder.calls.size()) << "row " << k;
    }
    // A single stage is not rounded down, so the total is the full 1,000,000,000.
    EXPECT_EQ((std::pair<int32_t, uint32_t>(1, 1000000000u)), recorder.calls.front());
    EXPECT_EQ((std::pair<int32_t, uint32_t>(3, 1000000000u)), recorder.calls.back());
}

TEST(Fill, ARectangleFromBeyondTheRightEdgeIsTheLastColumn) {
    Image image;
    image.Add(24, 5, 3);
    image.Add(24, 8, 3);
    // Page -1 fills both pages, and the rectangle is cut for each on its own. On the page 5 wide,
    // x = 6 moves back to column 4 and one column is filled. On the page 8 wide, columns 6 and 7
    // remain of the three asked for. Rows 1 and 2 are filled on both.
    ASSERT_EQ(0, TVX(TVX_Fill)(image.handle(), -1, 6, 1, 3, 100, kRed));
    for (int32_t page = 0; page < 2; ++page) {
        const int32_t width = page ? 8 : 5, column = page ? 6 : 4, columns = page ? 2 : 1;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const bool inside = x >= column && x < column + columns && y >= 1;
                EXPECT_EQ(inside ? kRed : Image::Colour(x, y), image.Pixel(page, x, y)) << page << ": " << x << "," << y;
            }
    }
}

}  // namespace
