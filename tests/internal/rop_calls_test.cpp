// TVX_ROP3Combine as the library object runs it, on pages built directly:
// every code on destinations, sources and patterns of all four formats
// (present or missing, the same page or not) against a model that reads
// each operand's colours from its format, the clamps, the checks and their
// order, pages with an open device context or without pixels, progress
// stages with conversions, and memory running out at every allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "frame/allocator.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using geomtest::PixelAt;
using geomtest::RandomPage;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;

// Owns one library image and removes it in the destructor; copying is deleted so that a handle is
// removed only once. Add appends the page, hands its ownership to the image and returns the index
// it got, which is the page count before the insertion.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    std::int32_t Add(std::unique_ptr<Page> page) {
        const std::int32_t index = image().PageCount();
        EXPECT_EQ(tvx::kOk, image().InsertPage(index, page.get()));
        page.release();
        return index;
    }

private:
    tvx::ImageHandle handle_;
};

// Works out a raster operation bit by bit: the pattern, source and destination bits form a number
// from 0 to 7 (pattern 4, source 2, destination 1), and that bit of the code is the result. For
// 0xCC, binary 11001100, bits 2, 3, 6 and 7 are set, which are the cases with the source bit on,
// so the result is the source. Only the 24 colour bits are computed; the top byte stays 0.
std::uint32_t TruthTable(std::uint32_t code, std::uint32_t d, std::uint32_t p, std::uint32_t s) {
    std::uint32_t result = 0;
    for (int i = 0; i < 24; ++i) {
        const std::uint32_t index = ((p >> i) & 1) * 4 + ((s >> i) & 1) * 2 + ((d >> i) & 1);
        result |= ((code >> index) & 1u) << i;
    }
    return result;
}

// The colour a pixel shows, blue | green << 8 | red << 16: its table entry
// for 1-bit and palette pages (any entry, in use or not), the grey level in
// all three channels for grey pages.
std::uint32_t ColourAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint32_t value = PixelAt(page, x, y);
    switch (page.format) {
    // The multiplication repeats the level in the three bytes: 0x7F becomes 0x7F7F7F.
    case tvx::kGray8: return value * 0x010101u;
    case tvx::kRgb24: return value;
    default: {
        const tvx::ColourEntry& e = page.colours[value];
        return e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16;
    }
    }
}

// Colours run from row 0 down and left to right, the order in which Picture::At and Combined
// compute their indices.
std::vector<std::uint32_t> Colours(const Page& page) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < page.Height(); ++y)
        for (std::int32_t x = 0; x < page.Width(); ++x) out.push_back(ColourAt(page, x, y));
    return out;
}

// The colours of a page as a plain picture, for the model.
struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> colours;
    // The colours are copied out of the page, so a Picture made before a call still shows the old
    // state after the call has converted or overwritten the page.
    explicit Picture(const Page& page) : width(page.Width()), height(page.Height()), colours(Colours(page)) {}
    // There is no range check; callers must pass rectangles already cut to fit the picture.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
};

// One input of the model. The pixel at (x, y) meets the top left corner of the destination
// rectangle, and the two then advance together.
struct Operand {
    const Picture* picture;  // null: the colour
    std::int32_t x, y;
};

// The destination's colours after combining the (already cut) rectangle.
std::vector<std::uint32_t> Combined(const Picture& d, tvx::PageRect r, Operand s, Operand p, std::uint32_t colour,
                                    std::uint32_t code) {
    // Starting from a full copy leaves the pixels outside the rectangle as they were, so a
    // comparison with the result also catches writes outside it.
    std::vector<std::uint32_t> out = d.colours;
    for (std::int32_t row = 0; row < r.height; ++row)
        for (std::int32_t column = 0; column < r.width; ++column) {
            // Operands are read from pictures while results go to out. An operand that is the
            // destination page itself therefore gives its old colours even where the rectangles
            // overlap.
            const std::uint32_t sv = s.picture ? s.picture->At(s.x + column, s.y + row) : colour;
            const std::uint32_t pv = p.picture ? p.picture->At(p.x + column, p.y + row) : colour;
            std::uint32_t& dv = out[static_cast<std::size_t>(r.y + row) * d.width + r.x + column];
            // Each destination pixel is visited once, so dv still holds its original colour when
            // it is passed in.
            dv = TruthTable(code, dv, pv, sv);
        }
    return out;
}

// A page of a format (or none: -1) with random pixels and colour table; a
// palette page uses only some of its entries, to show that every entry is
// read.
std::unique_ptr<Page> MakePage(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    auto page = RandomPage(format, width, height, seed);
    tvxtest::Lcg rng(seed);
    // The whole table is overwritten with random entries, including the table of a grey page. The
    // grey ramp must therefore be written after this loop.
    for (auto& e : page->colours)
        e = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                             static_cast<std::uint8_t>(rng.Next()), 0};
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    // Gives 1 to 256 entries in use. The pixels are not adjusted to that number, so they may point
    // to entries beyond it.
    if (format == tvx::kPalette8) page->header.clrUsed = 1 + rng.Below(256);
    return page;
}

// The loops below use positions 0 to 3 in this table, and -1 for an operand that is missing.
constexpr std::int32_t kFormats[] = {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24};

TEST(Rop3CombineCalls, EveryCodeOnEveryMixOfFormatsFollowsTheModel) {
    // Each of the 4 x 5 x 5 mixes of destination format, source (missing or
    // a format) and pattern (the same) runs three codes, so that every code
    // runs at least once; rectangles, offsets and colours vary.
    tvxtest::Lcg rng(8);
    // The code runs on across the loops and wraps after 255. 4 * 5 * 5 * 3 is 300 runs, so codes 0
    // to 43 come up twice and the others once.
    std::uint32_t code = 0;
    for (std::int32_t d = 0; d < 4; ++d)
        for (std::int32_t s = -1; s < 4; ++s)
            for (std::int32_t p = -1; p < 4; ++p)
                for (int k = 0; k < 3; ++k, code = (code + 1) % 256) {
                    SCOPED_TRACE(testing::Message() << "code " << code << " formats " << d << " " << s << " " << p);
                    TestImage image, sources, patterns;
                    image.Add(MakePage(kFormats[d], 23, 9, rng.Next()));
                    if (s >= 0) sources.Add(MakePage(kFormats[s], 19, 11, rng.Next()));
                    if (p >= 0) patterns.Add(MakePage(kFormats[p], 21, 7, rng.Next()));
                    // The pictures are taken before the call because it converts the destination
                    // page in place.
                    const Picture before(image.page(0));
                    const std::unique_ptr<Picture> sourceBefore(s >= 0 ? new Picture(sources.page(0)) : nullptr);
                    const std::unique_ptr<Picture> patternBefore(p >= 0 ? new Picture(patterns.page(0)) : nullptr);
                    // Raw bytes are kept besides the colours: a source that had been converted to
                    // Rgb24 in place would show the same colours but not the same bytes.
                    const auto sourceBytes = s >= 0 ? tvxtest::Snapshot(sources.page(0)) : std::vector<std::uint8_t>();
                    const auto patternBytes =
                        p >= 0 ? tvxtest::Snapshot(patterns.page(0)) : std::vector<std::uint8_t>();
                    // Rectangles within all pages: x < 19, y < 7.
                    const tvx::PageRect r{static_cast<std::int32_t>(rng.Below(10)),
                                          static_cast<std::int32_t>(rng.Below(3)),
                                          1 + static_cast<std::int32_t>(rng.Below(9)),
                                          1 + static_cast<std::int32_t>(rng.Below(4))};
                    // The corners reach at most (9, 2) and the rectangle is at most 9 x 4, so the
                    // last pixel read is at most (17, 5). That lies inside the narrowest page, 19
                    // wide, and the lowest, 7 high, so nothing is cut in this test.
                    const std::int32_t sx = rng.Below(10), sy = rng.Below(3), px = rng.Below(10), py = rng.Below(3);
                    const std::uint32_t colour = rng.Next() & 0xFFFFFFu;
                    // Handles the library does not hold (0 or any other) mean none.
                    const tvx::ImageHandle none = k == 1 ? 0 : 12345;
                    ASSERT_EQ(tvx::kOk, Library().ROP3Combine(image.handle(), 0, r.x, r.y, r.width, r.height,
                                                              s >= 0 ? sources.handle() : none, 0, sx, sy,
                                                              p >= 0 ? patterns.handle() : none, 0, px, py,
                                                              tvx::TableColour(colour), code));
                    // The destination ends as Rgb24 whatever its format was, because a combined
                    // colour need not be in its old table.
                    EXPECT_EQ(tvx::kRgb24, image.page(0).format);
                    ASSERT_EQ(Combined(before, r, {sourceBefore.get(), sx, sy}, {patternBefore.get(), px, py},
                                       colour, code),
                              Colours(image.page(0)));
                    if (s >= 0) {
                        EXPECT_EQ(sourceBytes, tvxtest::Snapshot(sources.page(0)));
                    }
                    if (p >= 0) {
                        EXPECT_EQ(patternBytes, tvxtest::Snapshot(patterns.page(0)));
                    }
                }
}

TEST(Rop3CombineCalls, OperandsOnTheDestinationPageAreReadFromItsConvertedPixels) {
    // The destination is a palette page; the source is the page itself one
    // row up and one column left, the pattern a 1-bit page of the same
    // image, then the page itself one row down (the other row order).
    for (bool patternOnPage : {false, true}) {
        SCOPED_TRACE(patternOnPage);
        TestImage image;
        image.Add(MakePage(tvx::kPalette8, 12, 8, 1));
        image.Add(MakePage(tvx::kMono1, 12, 8, 2));
        // Both pictures are taken before the call; the expected result reads source and pattern
        // from them, not from pixels that were already combined.
        const Picture before(image.page(0)), mono(image.page(1));
        const auto monoBytes = tvxtest::Snapshot(image.page(1));
        const std::int32_t patternPage = patternOnPage ? 0 : 1;
        // The rectangles overlap on purpose. Destination pixel (3, 3) takes its source from (2,
        // 2), which is itself a destination pixel, so the old value has to be read before it is
        // overwritten. With the pattern on the same page, (2, 2) also needs the old value of (3,
        // 3), which lies in the other direction.
        ASSERT_EQ(tvx::kOk, Library().ROP3Combine(image.handle(), 0, 2, 2, -1, -1, image.handle(), 0, 1, 1,
                                                  image.handle(), patternPage, 3, 3, tvx::TableColour(0), 0xB8));
        // Cut to 9 x 5 by the pattern's corner at (3, 3).
        const Operand pattern{patternOnPage ? &before : &mono, 3, 3};
        // From (2, 2) the 12 x 8 page leaves 10 x 6, from the source corner (1, 1) 11 x 7 and from
        // the pattern corner (3, 3) 9 x 5; the smallest width and height win.
        EXPECT_EQ(Combined(before, {2, 2, 9, 5}, {&before, 1, 1}, pattern, 0, 0xB8), Colours(image.page(0)));
        EXPECT_EQ(monoBytes, tvxtest::Snapshot(image.page(1)));
    }
}

TEST(Rop3CombineCalls, RectanglesAreCutToFitEveryPage) {
    // The first numbers are the arguments of the call. cut and the four fields after it are the
    // rectangle and the operand corners that should really be used, and they are what the model is
    // run with.
    struct Case {
        const char* name;
        std::int32_t x, y, width, height, sx, sy, px, py;
        // The smallest space left on the three pages. In the second case the destination leaves 7
        // x 7 from (3, 1), the source 5 x 7 from (1, 0) and the pattern 7 x 4 from (2, 1), which
        // gives 5 x 4.
        tvx::PageRect cut;
        // Corners past a page are moved to its last column or row, each coordinate on its own:
        // source corner (40, 3) on the 6 x 7 page becomes (5, 3), and pattern corner (2, 90) on
        // the 9 x 5 page becomes (2, 4).
        std::int32_t csx, csy, cpx, cpy;
    };
    // Destination 10 x 8, source 6 x 7, pattern 9 x 5.
    const Case cases[] = {
        {"inside", 1, 2, 3, 2, 0, 1, 4, 0, {1, 2, 3, 2}, 0, 1, 4, 0},
        {"negative sizes take the rest", 3, 1, -1, -5, 1, 0, 2, 1, {3, 1, 5, 4}, 1, 0, 2, 1},
        {"INT32_MIN is the rest", 0, 0, INT32_MIN, INT32_MIN, 0, 0, 0, 0, {0, 0, 6, 5}, 0, 0, 0, 0},
        {"too large for the destination", 7, 5, 20, 20, 0, 0, 0, 0, {7, 5, 3, 3}, 0, 0, 0, 0},
        {"corners beyond the pages end at the last pixel", 50, 60, 4, 4, 40, 3, 2, 90, {9, 7, 1, 1}, 5, 3, 2, 4},
        {"the source cuts", 0, 0, 9, 9, 4, 3, 0, 0, {0, 0, 2, 4}, 4, 3, 0, 0},
        {"the pattern cuts", 0, 0, 9, 9, 0, 0, 6, 2, {0, 0, 3, 3}, 0, 0, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image, sources, patterns;
        image.Add(MakePage(tvx::kRgb24, 10, 8, 5));
        sources.Add(MakePage(tvx::kGray8, 6, 7, 6));
        patterns.Add(MakePage(tvx::kRgb24, 9, 5, 7));
        const Picture before(image.page(0)), source(sources.page(0)), pattern(patterns.page(0));
        // Code 0x96 has bits 1, 2, 4 and 7 set, the cases with an odd number of inputs on, so it
        // is the exclusive or of all three. A wrong bit in any one operand therefore changes the
        // result.
        ASSERT_EQ(tvx::kOk, Library().ROP3Combine(image.handle(), 0, c.x, c.y, c.width, c.height, sources.handle(),
                                                  0, c.sx, c.sy, patterns.handle(), 0, c.px, c.py,
                                                  tvx::TableColour(0), 0x96));
        EXPECT_EQ(Combined(before, c.cut, {&source, c.csx, c.csy}, {&pattern, c.cpx, c.cpy}, 0, 0x96),
                  Colours(image.page(0)));
    }
}

TEST(Rop3CombineCalls, ChecksComeInTheirOrderAndChangeNothing) {
    TestImage image, other;
    image.Add(MakePage(tvx::kPalette8, 6, 5, 1));  // 0: the destination
    image.Add(MakePage(tvx::kGray8, 6, 5, 2));     // 1: in use
    image.Add(std::unique_ptr<Page>(new Page()));  // 2: no pixels
    image.Add(MakePage(tvx::kRgb24, 6, 0, 3));     // 3: no rows
    other.Add(MakePage(tvx::kRgb24, 6, 5, 4));
    // Only the address matters: it makes dc non-null, which marks page 1 as in use.
    int dc = 0;
    image.page(1).dc = &dc;
    const tvx::ImageHandle h = image.handle(), o = other.handle();
    // The arguments of one call and the code it must return. A handle of 0 means the operand is
    // missing, but its offsets are still passed and still checked.
    struct Case {
        const char* name;
        ResultCode expected;
        std::int32_t page, x, y, width, height;
        tvx::ImageHandle source;
        std::int32_t sourcePage, sx, sy;
        tvx::ImageHandle pattern;
        std::int32_t patternPage, px, py;
    };
    // Cases with two things wrong pin down the order, since the code returned belongs to the check
    // that comes first. Negative offsets are found before a page in use, a destination in use
    // before a bad source index, and a source in use before a bad pattern index. A size of 0 is
    // refused, although a negative size means the rest of the page.
    const Case cases[] = {
        {"destination page -1", tvx::InvalidArgument, -1, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"destination page past the end", tvx::InvalidArgument, 4, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"x -1", tvx::InvalidArgument, 0, -1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"y -1", tvx::InvalidArgument, 0, 0, -1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"source x -1, no source", tvx::InvalidArgument, 0, 0, 0, 2, 2, 0, 0, -1, 0, 0, 0, 0, 0},
        {"source y INT32_MIN", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, 0, 0, INT32_MIN, 0, 0, 0, 0},
        {"pattern x -1", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, 0, 0, 0, o, 0, -1, 0},
        {"pattern y -1", tvx::InvalidArgument, 0, 0, 0, 2, 2, 0, 0, 0, 0, o, 0, 0, -1},
        {"width 0", tvx::InvalidArgument, 0, 0, 0, 0, 2, o, 0, 0, 0, 0, 0, 0, 0},
        {"height 0", tvx::InvalidArgument, 0, 0, 0, 2, 0, o, 0, 0, 0, 0, 0, 0, 0},
        {"negative offsets before a page in use", tvx::InvalidArgument, 1, 0, 0, 2, 2, 0, 0, 0, -1, 0, 0, 0, 0},
        {"source page -1", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, -1, 0, 0, 0, 0, 0, 0},
        {"source page past the end", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, 1, 0, 0, 0, 0, 0, 0},
        {"pattern page past the end", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, 0, 0, 0, h, 4, 0, 0},
        {"destination in use", tvx::PageInUse, 1, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"destination in use before a bad source page", tvx::PageInUse, 1, 0, 0, 2, 2, o, 7, 0, 0, 0, 0, 0, 0},
        {"source in use", tvx::PageInUse, 0, 0, 0, 2, 2, h, 1, 0, 0, 0, 0, 0, 0},
        {"source in use before a bad pattern page", tvx::PageInUse, 0, 0, 0, 2, 2, h, 1, 0, 0, o, 9, 0, 0},
        {"pattern in use", tvx::PageInUse, 0, 0, 0, 2, 2, 0, 0, 0, 0, h, 1, 0, 0},
        {"destination without pixels", tvx::Failed, 2, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"source without pixels", tvx::Failed, 0, 0, 0, 2, 2, h, 2, 0, 0, 0, 0, 0, 0},
        {"pattern without pixels", tvx::Failed, 0, 0, 0, 2, 2, o, 0, 0, 0, h, 2, 0, 0},
        {"a bad source page before a pattern without pixels", tvx::InvalidArgument, 0, 0, 0, 2, 2, o, 3, 0, 0, h,
         2, 0, 0},
        {"a destination without rows", tvx::InvalidArgument, 3, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
        {"a source without rows", tvx::InvalidArgument, 0, 0, 0, 2, 2, h, 3, 0, 0, 0, 0, 0, 0},
    };
    // One snapshot serves all the cases, because no call may change the destination; a change made
    // by one case shows up in that case's own comparison.
    const auto destinationBytes = tvxtest::Snapshot(image.page(0));
    tvxtest::ProgressLog log;
    image.image().meter.callback = &tvxtest::ProgressLog::Call;
    image.image().meter.user = &log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Library().ROP3Combine(h, c.page, c.x, c.y, c.width, c.height, c.source, c.sourcePage,
                                                    c.sx, c.sy, c.pattern, c.patternPage, c.px, c.py,
                                                    tvx::TableColour(0), 0xCC));
        EXPECT_EQ(destinationBytes, tvxtest::Snapshot(image.page(0)));
        // The log is shared too and must stay empty throughout: a refused call reports neither a
        // start nor an end.
        EXPECT_TRUE(log.calls.empty());
    }
    // dc is declared after image and so goes away first; the pointer to it is taken out of the
    // page before that.
    image.page(1).dc = nullptr;
}

TEST(Rop3CombineCalls, ConversionsAreStagesAndAPatternOnTheSourcePageIsConvertedOnce) {
    // stages is one for combining the rows plus one for each page that has to be converted.
    // Palette, grey and 1-bit pages give 1 + 3 = 4. A grey destination whose source and pattern
    // are the same palette page gives 1 + 2 = 3, since that page is converted once.
    struct Case {
        const char* name;
        std::int32_t destination, source, pattern;  // pattern -2: the source's page
        std::uint32_t stages;
    };
    const Case cases[] = {
        {"all 24-bit", tvx::kRgb24, tvx::kRgb24, tvx::kRgb24, 1},
        {"no operands", tvx::kMono1, -1, -1, 2},
        {"all converted", tvx::kPalette8, tvx::kGray8, tvx::kMono1, 4},
        {"the pattern on the source's page", tvx::kGray8, tvx::kPalette8, -2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image, sources, patterns;
        image.Add(MakePage(c.destination, 7, 4, 1));
        if (c.source >= 0) sources.Add(MakePage(c.source, 7, 4, 2));
        if (c.pattern >= 0) patterns.Add(MakePage(c.pattern, 7, 4, 3));
        // -2 passes the source's own image, so both operands name page 0 of the same image; -1
        // passes no image.
        const tvx::ImageHandle patternImage = c.pattern == -2 ? sources.handle() : c.pattern >= 0 ? patterns.handle() : 0;
        tvxtest::ProgressLog log;
        image.image().meter.callback = &tvxtest::ProgressLog::Call;
        image.image().meter.user = &log;
        ASSERT_EQ(tvx::kOk, Library().ROP3Combine(image.handle(), 0, 0, 0, -1, -1,
                                                  c.source >= 0 ? sources.handle() : 0, 0, 0, 0, patternImage, 0, 0,
                                                  0, tvx::TableColour(0), 0xE8));
        // The division drops the remainder, so the total is unit * stages and not always
        // 1000000000: three stages give a unit of 333333333 and a total of 999999999. The expected
        // values below are built from the unit for this reason.
        const std::uint32_t unit = 1000000000u / c.stages;
        ASSERT_FALSE(log.calls.empty());
        EXPECT_EQ(std::make_pair(1, unit * c.stages), log.calls.front());
        EXPECT_EQ(std::make_pair(3, unit * c.stages), log.calls.back());
        // Every stage begins at 0 of its span: the positions where a stage
        // ended, each reported once by its end.
        std::vector<std::uint32_t> ends;
        std::uint32_t rows = 0;
        // The first and the last call are left out; they carry the total, which would otherwise be
        // taken for a stage's end.
        for (std::size_t i = 1; i + 1 < log.calls.size(); ++i) {
            const std::uint32_t v = log.calls[i].second;
            // A multiple of the unit is a border between stages. 0 is the beginning of the first
            // stage and not an end, and a border reported twice in a row, as an end and as the
            // next beginning, is kept once.
            if (v % unit == 0 && v > 0 && (ends.empty() || ends.back() != v)) ends.push_back(v);
            // Adds 1 for a position strictly inside the last stage, where the rows are combined.
            // The page has four rows and the fourth falls on the border, which leaves three.
            rows += v > unit * (c.stages - 1) && v % unit != 0;
        }
        std::vector<std::uint32_t> expectedEnds;
        for (std::uint32_t k = 1; k <= c.stages; ++k) expectedEnds.push_back(unit * k);
        EXPECT_EQ(expectedEnds, ends);
        EXPECT_EQ(3u, rows) << "one report per row before the last";
    }
}

TEST(Rop3CombineCalls, CancellationEndsWithPhaseFourAndTheDestinationConvertedStaysSo) {
    // Three stages: the palette page, the grey source, the rows (4 of them);
    // the host refuses each of its calls in turn.
    std::set<std::int32_t> rowsSeen;
    // The loop has no upper limit of its own: it ends with the first refusal that does not cancel
    // the call.
    for (std::size_t refuseAt = 1;; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        TestImage image, sources;
        image.Add(MakePage(tvx::kPalette8, 5, 4, 1));
        sources.Add(MakePage(tvx::kGray8, 5, 4, 2));
        const Picture before(image.page(0)), source(sources.page(0));
        const auto paletteBytes = tvxtest::Snapshot(image.page(0));
        tvxtest::ProgressLog log;
        log.refuseAt = refuseAt;
        image.image().meter.callback = &tvxtest::ProgressLog::Call;
        image.image().meter.user = &log;
        const ResultCode result = Library().ROP3Combine(image.handle(), 0, 0, 0, -1, -1, sources.handle(), 0, 0, 0,
                                                        0, 0, 0, 0, tvx::TableColour(0), 0x66);
        ASSERT_FALSE(log.calls.empty());
        if (result == tvx::kOk) {
            EXPECT_EQ(3, log.calls.back().first);
            // The first refusal not looked at is the one of the rows' end.
            EXPECT_EQ(refuseAt, log.calls.size() - 1);
            break;
        }
        EXPECT_EQ(tvx::Cancelled, result);
        EXPECT_EQ(4, log.calls.back().first);
        // The closing report must come exactly once, not once for the stage that was refused and
        // again for the whole call.
        EXPECT_EQ(1u, static_cast<std::size_t>(std::count_if(log.calls.begin(), log.calls.end(),
                                                             [](const auto& call) { return call.first == 4; })));
        const Page& page = image.page(0);
        // The refusal came before the destination was replaced, so the page must be byte for byte
        // what it was, and there are no rows to look at.
        if (page.format == tvx::kPalette8) {
            EXPECT_EQ(paletteBytes, tvxtest::Snapshot(page));
            continue;
        }
        // Converted: the rows done (top down) are combined, the others keep
        // their colours.
        ASSERT_EQ(tvx::kRgb24, page.format);
        const std::vector<std::uint32_t> now = Colours(page);
        // The number of finished rows is found by trying: the model combines the first k rows for
        // k from 0 to 4, and the k that matches the page is taken. -1 remains if none does, for
        // instance if a later row was combined before an earlier one.
        std::int32_t rowsDone = -1;
        for (std::int32_t k = 0; k <= 4; ++k)
            if (Combined(before, {0, 0, 5, k}, {&source, 0, 0}, {nullptr, 0, 0}, 0, 0x66) == now) rowsDone = k;
        ASSERT_GE(rowsDone, 0) << "the rows combined are not the first ones";
        // 0 is a valid result: the destination was already converted when the refusal came, but no
        // row had been combined.
        rowsSeen.insert(rowsDone);
        ASSERT_LT(refuseAt, 100u);
    }
    // Every number of rows from none (a conversion refused) to all four.
    EXPECT_EQ((std::set<std::int32_t>{0, 1, 2, 3, 4}), rowsSeen);
}

TEST(Rop3CombineCalls, MemoryRunningOutAtEveryAllocation) {
    // The destination and the pattern need conversions, the source is the
    // page itself to the left on the same rows (a row copy).
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        TestImage image, patterns;
        // The pages, pictures and snapshots are made before the failure is armed, so the count
        // covers only allocations made by the call.
        image.Add(MakePage(tvx::kMono1, 9, 5, 1));
        patterns.Add(MakePage(tvx::kPalette8, 9, 5, 2));
        const Picture before(image.page(0)), pattern(patterns.page(0));
        const auto monoBytes = tvxtest::Snapshot(image.page(0)), patternBytes = tvxtest::Snapshot(patterns.page(0));
        tvxtest::ProgressLog log;
        image.image().meter.callback = &tvxtest::ProgressLog::Call;
        image.image().meter.user = &log;
        tvx::MemFailAfter(allowed);
        // The source lies one column to the left on the same rows. Going left to right in place,
        // pixel 3 would read pixel 2 just after it had been overwritten, so the old row has to be
        // kept somewhere, which is one more allocation that can fail.
        const ResultCode result = Library().ROP3Combine(image.handle(), 0, 2, 1, 6, 3, image.handle(), 0, 1, 1,
                                                        patterns.handle(), 0, 0, 0, tvx::TableColour(0), 0x5E);
        tvx::MemFailAfter(-1);
        // The pattern must be unchanged whether the call succeeds or not.
        EXPECT_EQ(patternBytes, tvxtest::Snapshot(patterns.page(0)));
        // Even when the very first allocation fails, progress has already begun, so the host also
        // gets the closing phase 4 report checked below.
        ASSERT_FALSE(log.calls.empty());
        if (result == tvx::kOk) {
            EXPECT_EQ(Combined(before, {2, 1, 6, 3}, {&before, 1, 1}, {&pattern, 0, 0}, 0, 0x5E),
                      Colours(image.page(0)));
            EXPECT_EQ(3, log.calls.back().first);
            // Two conversions and the row copy at least.
            EXPECT_GE(allowed, 3);
            break;
        }
        // Unlike the reduction tests, which also accept Failed, running out of memory must be
        // reported as such at each allocation.
        EXPECT_EQ(tvx::OutOfMemory, result);
        EXPECT_EQ(4, log.calls.back().first);
        // Two states are allowed after a failure: the page not converted, with the same bytes, or
        // converted to another format with the same colours. In both cases no pixel has been
        // combined yet.
        if (image.page(0).format == tvx::kMono1) {
            EXPECT_EQ(monoBytes, tvxtest::Snapshot(image.page(0)));
        } else {
            EXPECT_EQ(before.colours, Colours(image.page(0)));
        }
        // Ends the test if the call still fails with this many allocations allowed, as the loop
        // itself has no limit.
        ASSERT_LT(allowed, 50);
    }
}

}  // namespace
