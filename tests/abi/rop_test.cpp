// TVX_ROP3Combine through the exported function: the documented codes and
// the colour's byte order, every code on pages of the host's making, a page
// combined with itself in every direction, formats afterwards, the cut of
// the rectangle, refusals, the sync bracket, progress and cancellation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

// Compares what TVX_ROP3Combine leaves on real pages with a prediction computed in plain colour
// vectors. A test builds its pages through Image, takes the colours beforehand with Pixels, makes
// the call, and then checks the whole page against Model, which applies an expected operation to
// the same rectangle. Model gets its operands through Side, so a missing source or pattern turns
// into the call's colour in one place. TruthTable derives the expected bits from the code alone,
// while the tests of chosen codes write their formulas by hand. The colours come from a seeded
// generator, so a failure repeats exactly. Image removes its handle when it goes out of scope, and
// host recorders are locals that have to outlive the calls reporting to them.
class Image {
public:
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return from the function and
    // do not compile in a constructor.
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    // A copy would hold the same handle, and both destructors would remove it.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // Appends a page (bits 1: Mono1, 8: Palette8, 24: Rgb24; grey: Gray8
    // made from a palette page) of one colour and paints the given Windows
    // colours row by row.
    int32_t Add(int32_t bits, int32_t width, int32_t height, uint32_t background,
                const std::vector<uint32_t>& pixels = {}, bool grey = false) {
        // Add returns a value, so it can only use EXPECT: after a failed step the test goes on and
        // reports further failures.
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, background));
        // The index is the new count less one, which holds because position -1 puts the page after
        // the last one.
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        // The list may be shorter than the page; the pixels left over keep the background. With
        // width 3, entry 4 lands at column 4 % 3 = 1, row 4 / 3 = 1.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, static_cast<int32_t>(i) % width,
                                           static_cast<int32_t>(i) / width, pixels[i]));
        // Runs after the painting, so that the grey levels are made from the painted colours.
        if (grey) {
            EXPECT_EQ(0, TVX(TVX_ToGrayscale)(handle_, page));
        }
        return page;
    }
    // Row after row, so pixel (x, y) is entry y * width + x. Side and Model index their pictures
    // the same way.
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        const int32_t w = TVX(TVX_GetPageWidth)(handle_, page), h = TVX(TVX_GetPageHeight)(handle_, page);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    // 0 for a 24-bit page, 256 for a grey one.
    int32_t TableSize(int32_t page) const {
        // The count goes in as the room in the table and comes back as the page's own number of
        // entries; a 1-bit page gives 2.
        std::vector<uint32_t> table(256);
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, table.data(), &count));
        return count;
    }

private:
    TVX_IMAGE handle_;
};

// A linear congruential generator modulo 2^32: the same seed gives the same list, and a longer
// list begins with the shorter one.
std::vector<uint32_t> Colours(size_t n, uint32_t seed) {
    std::vector<uint32_t> colours;
    // The multiplication spreads neighbouring seeds such as 1, 2 and 3 far apart, so the pages
    // painted from them differ.
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly: multiplier and increment are odd, so
        // bit 0 just flips at each step. Dropping the low eight bits matters to callers that pick
        // a colour by bit 0 of the result.
        colours.push_back((state >> 8) & 0xFFFFFFu);
    }
    return colours;
}

// Bit i of the result is bit (4 P + 2 S + D) of the code. Windows colours
// serve as well as pixels: the bits are combined one by one.
uint32_t TruthTable(uint32_t code, uint32_t d, uint32_t p, uint32_t s) {
    uint32_t result = 0;
    for (int i = 0; i < 24; ++i) {
        // For a bit with P = 0, S = 1, D = 0 the index is 2. Code 0xCC is 11001100 in binary, with
        // bits 2, 3, 6 and 7 set, which are the indices where S is 1, so the result is the source.
        const uint32_t index = ((p >> i) & 1) * 4 + ((s >> i) & 1) * 2 + ((d >> i) & 1);
        result |= ((code >> index) & 1u) << i;
    }
    return result;
}

// The rectangle as it is really combined: Model does no cutting, so a test has to pass the size
// that remains after the cut, not the -1 or oversized values it gave to the call.
struct Rect {
    int32_t x, y, width, height;
};

// A page's colours after `op` (d, s, p) on a rectangle, the operands read
// from their pictures (width w) at their corners, or the colour (null).
struct Side {
    // Borrowed, not owned: the vector has to live until Model returns. Null stands for an absent
    // operand.
    const std::vector<uint32_t>* pixels;
    int32_t width, x, y;
    // Column and row count from the rectangle's corner. For a picture of width 6 with corner (1,
    // 0), column 2 of row 1 is entry (0 + 1) * 6 + 1 + 2 = 9. There is no bounds check, so the
    // rectangle has to fit the picture.
    uint32_t At(int32_t column, int32_t row, uint32_t colour) const {
        return pixels ? (*pixels)[static_cast<size_t>(y + row) * width + x + column] : colour;
    }
};
// The page is taken by value and the copy becomes the result. An operand may therefore point at
// the caller's vector of the same page and still be read as it was before the first pixel changed.
std::vector<uint32_t> Model(std::vector<uint32_t> d, int32_t width, Rect r, Side s, Side p, uint32_t colour,
                            const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& op) {
    for (int32_t row = 0; row < r.height; ++row)
        for (int32_t column = 0; column < r.width; ++column) {
            uint32_t& v = d[static_cast<size_t>(r.y + row) * width + r.x + column];
            // The mask lets operations use a plain ~s, which also sets the top eight bits that no
            // pixel has.
            v = op(v, s.At(column, row, colour), p.At(column, row, colour)) & 0xFFFFFFu;
        }
    return d;
}

// A namespace-scope object, so its constructor registers the calls at start-up without a test
// naming them. The first list puts the handle under test in the page's place, the second puts the
// page number in each of the three page arguments in turn.
static const tvxtest::HandleCallRegistration kRopCalls(
    {
        {"TVX_ROP3Combine",
         [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"TVX_ROP3Combine (with a source)",
         [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 2, 2, v, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
    },
    {
        {"TVX_ROP3Combine",
         [](TVX_IMAGE v, TVX_IMAGE page) {
             return TVX(TVX_ROP3Combine)(v, page, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC);
         }},
        {"TVX_ROP3Combine (source page)",
         [](TVX_IMAGE v, TVX_IMAGE page) {
             // The image is its own source here and page 0 is fixed as the target, so only the
             // source's page number varies.
             return TVX(TVX_ROP3Combine)(v, 0, 0, 0, 2, 2, v, page, 0, 0, 0, 0, 0, 0, 0, 0xCC);
         }},
        {"TVX_ROP3Combine (pattern page)",
         [](TVX_IMAGE v, TVX_IMAGE page) {
             // Code 0xCC takes nothing from the pattern, so this entry is about the pattern's page
             // number and not its pixels.
             return TVX(TVX_ROP3Combine)(v, 0, 0, 0, 2, 2, 0, 0, 0, 0, v, page, 0, 0, 0, 0xCC);
         }},
    });

// ---- The documented codes ------------------------------------------------

TEST(Rop3Combine, DocumentedCodes) {
    // The formulas take their arguments in the order d, s, p and may leave bits above the 24th
    // set, since Model masks them.
    struct Case {
        const char* name;
        int32_t code;
        bool pattern;
        uint32_t colour;
        std::function<uint32_t(uint32_t d, uint32_t s, uint32_t p)> expected;
    };
    // In the last two cases the low byte decides: 0x7FFFFF00 | 0xCC ends in 0xCC, and -0x100 +
    // 0x33 = -205 is 0xFFFFFF33 in two's complement, ending in 0x33.
    const Case cases[] = {
        {"0xCC copies the source", 0xCC, true, 0, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"0xAA keeps the page", 0xAA, true, 0, [](uint32_t d, uint32_t, uint32_t) { return d; }},
        {"0x00 is black", 0x00, true, 0x123456, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {"0xFF is white", 0xFF, true, 0, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
        {"0xF0 without a pattern paints the colour", 0xF0, false, 0x332211,
         [](uint32_t, uint32_t, uint32_t) { return 0x332211u; }},
        {"the colour's top byte is not used", 0xF0, false, 0xFF332211u,
         [](uint32_t, uint32_t, uint32_t) { return 0x332211u; }},
        {"0x66 is source XOR page", 0x66, true, 0, [](uint32_t d, uint32_t s, uint32_t) { return d ^ s; }},
        {"0x88 is source AND page", 0x88, true, 0, [](uint32_t d, uint32_t s, uint32_t) { return d & s; }},
        {"0xEE is source OR page", 0xEE, true, 0, [](uint32_t d, uint32_t s, uint32_t) { return d | s; }},
        {"0x5A is pattern XOR page", 0x5A, true, 0, [](uint32_t d, uint32_t, uint32_t p) { return d ^ p; }},
        {"0x33 is NOT source", 0x33, true, 0, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {"0xB8: the page where the source is set, else the pattern", 0xB8, true, 0,
         [](uint32_t d, uint32_t s, uint32_t p) { return (s & d) | (~s & p); }},
        {"only the code's low 8 bits count", 0x7FFFFF00 | 0xCC, true, 0,
         [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"a negative code too", -0x100 + 0x33, true, 0, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image, sources;
        // The three pages are 7, 6 and 5 pixels wide, so a row length taken from the wrong page
        // would shift the colours and show.
        image.Add(24, 7, 5, 0, Colours(35, 1));
        sources.Add(24, 6, 4, 0, Colours(24, 2));
        const int32_t pattern = sources.Add(24, 5, 5, 0, Colours(25, 3));
        // Taken before the call, as the model needs the page's old colours and the operands are
        // compared with theirs afterwards.
        const std::vector<uint32_t> d = image.Pixels(0), s = sources.Pixels(0), p = sources.Pixels(pattern);
        // The 4 by 3 rectangle fits all three pages: columns 2 to 5 of 7, source columns 1 to 4 of
        // 6, pattern rows 2 to 4 of 5. Without a pattern its handle is 0, though the page number
        // is still passed.
        ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 2, 1, 4, 3, sources.handle(), 0, 1, 0,
                                          c.pattern ? sources.handle() : 0, pattern, 0, 2, c.colour, c.code));
        // The whole page is compared, so a pixel changed outside the rectangle fails too.
        EXPECT_EQ(Model(d, 7, {2, 1, 4, 3}, {&s, 6, 1, 0}, {c.pattern ? &p : nullptr, 5, 0, 2}, c.colour, c.expected),
                  image.Pixels(0));
        EXPECT_EQ(s, sources.Pixels(0));
        EXPECT_EQ(p, sources.Pixels(pattern));
    }
}

// Works because (d ^ s) ^ s = d for each bit. Both pages are 9 by 4, so the negative sizes cover
// the page completely.
TEST(Rop3Combine, XorTwiceWithTheSameSourceRestoresThePage) {
    Image image, sources;
    image.Add(24, 9, 4, 0, Colours(36, 4));
    sources.Add(24, 9, 4, 0, Colours(36, 5));
    const std::vector<uint32_t> before = image.Pixels(0);
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, -1, -1, sources.handle(), 0, 0, 0, 0, 0, 0, 0,
                                          0, 0x66));
    EXPECT_EQ(before, image.Pixels(0));
}

TEST(Rop3Combine, ThePageBecomes24BitAndTheOperandsKeepTheirFormats) {
    Image image, sources;
    const std::vector<uint32_t> colours = {0x102030, 0x405060, 0x102030, 0xA0B0C0, 0x405060, 0xFFFFFF};
    image.Add(8, 3, 2, 0x102030, colours);
    sources.Add(8, 3, 2, 0, {0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666}, true);
    ASSERT_EQ(256, sources.TableSize(0));
    // Read back after the conversion, so the later comparisons use the colours the grey page shows
    // and not the ones painted.
    const std::vector<uint32_t> grey = sources.Pixels(0);
    // Without a palette at the start, the check for a table of 0 after the call would prove
    // nothing.
    ASSERT_NE(0, image.TableSize(0));
    // 0xAA changes no pixel, and still the page becomes 24-bit.
    ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, 1, 1, sources.handle(), 0, 0, 0, 0, 0, 0, 0, 0, 0xAA));
    EXPECT_EQ(0, image.TableSize(0));
    EXPECT_EQ(colours, image.Pixels(0));
    EXPECT_EQ(256, sources.TableSize(0));
    EXPECT_EQ(1, TVX(TVX_IsImageGrayscale)(sources.handle(), 0));
    // The grey page is read through a 24-bit copy.
    ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, -1, -1, sources.handle(), 0, 0, 0, 0, 0, 0, 0, 0, 0xCC));
    EXPECT_EQ(grey, image.Pixels(0));
    EXPECT_EQ(grey, sources.Pixels(0));
    EXPECT_EQ(256, sources.TableSize(0));
}

TEST(Rop3Combine, EveryCodeOnPagesOfEveryFormatWithOperandsPresentOrMissing) {
    // Code k: the page 1-bit, grey, palette or 24-bit by k % 4; the source
    // missing or of a format by (k / 4) % 5, the pattern by (k / 20 + k) % 5.
    const int32_t bits[] = {1, 8, 8, 24};
    const bool greys[] = {false, true, false, false};
    for (uint32_t code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        Image image, operands;
        // -1 means the operand is missing, 0 to 3 index the two tables above. Code 102 gives f =
        // 2, sf = 25 % 5 - 1 = -1 and pf = (5 + 102) % 5 - 1 = 1: a palette page, no source, a
        // grey pattern.
        const int32_t f = code % 4, sf = static_cast<int32_t>(code / 4 % 5) - 1,
                      pf = static_cast<int32_t>((code / 20 + code) % 5) - 1;
        // 1-bit pages in their background and one more colour, grey pages
        // in grey levels.
        const uint32_t background = 0xC3B2A1;
        // The seed moves by 7 per code while the pages of one code use 1, 2 and 3, so no two pages
        // of the loop are painted from the same seed. The background needs no capture, being a
        // constant with a constant initialiser.
        auto paint = [code](int32_t format, int32_t n, uint32_t seed) {
            std::vector<uint32_t> c = Colours(n, seed + code * 7);
            for (uint32_t& v : c) {
                // A 1-bit page has just two colours, so every pixel is brought to one of them.
                if (format == 0) v = v & 1 ? 0x1E2D3C : background;
                // Equal channels: 0x7F becomes 0x7F7F7F. Palette and 24-bit pages keep the
                // generated colours, at most 21 of them, which a 256-entry table can hold.
                if (format == 1) v = (v & 0xFF) * 0x010101u;
            }
            return c;
        };
        image.Add(bits[f], 6, 3, background, paint(f, 18, 1), greys[f]);
        int32_t sourcePage = 0, patternPage = 0;
        if (sf >= 0) sourcePage = operands.Add(bits[sf], 5, 4, background, paint(sf, 20, 2), greys[sf]);
        if (pf >= 0) patternPage = operands.Add(bits[pf], 7, 3, background, paint(pf, 21, 3), greys[pf]);
        // The pages are of the formats meant: 2 colours, 256 greys, 256
        // colours (not all grey), none.
        const auto isFormat = [](int32_t format, const Image& owner, int32_t page) {
            // Grey and palette pages both show 256 entries, so only the greyscale query tells them
            // apart.
            const int32_t table = owner.TableSize(page);
            const bool grey = TVX(TVX_IsImageGrayscale)(owner.handle(), page) == 1;
            return format == 0 ? table == 2 : format == 3 ? table == 0 : table == 256 && grey == (format == 1);
        };
        ASSERT_TRUE(isFormat(f, image, 0));
        ASSERT_TRUE(sf < 0 || isFormat(sf, operands, sourcePage));
        ASSERT_TRUE(pf < 0 || isFormat(pf, operands, patternPage));
        // A missing operand leaves an empty vector here; the model then gets null instead of its
        // address and uses the colour.
        const std::vector<uint32_t> d = image.Pixels(0);
        const std::vector<uint32_t> s = sf >= 0 ? operands.Pixels(sourcePage) : std::vector<uint32_t>();
        const std::vector<uint32_t> p = pf >= 0 ? operands.Pixels(patternPage) : std::vector<uint32_t>();
        const uint32_t colour = Colours(1, code)[0];
        // Columns 1 to 4 of the page's 6, columns 1 to 4 and rows 1 to 3 of the 5 by 4 source,
        // columns 2 to 5 of the pattern's 7.
        ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 1, 0, 4, 3, sf >= 0 ? operands.handle() : 0, sourcePage,
                                          1, 1, pf >= 0 ? operands.handle() : 0, patternPage, 2, 0, colour,
                                          static_cast<int32_t>(code)));
        EXPECT_EQ(0, image.TableSize(0));
        // The rectangle fits every page.
        EXPECT_EQ(Model(d, 6, {1, 0, 4, 3}, {sf >= 0 ? &s : nullptr, 5, 1, 1}, {pf >= 0 ? &p : nullptr, 7, 2, 0},
                        colour, [code](uint32_t dv, uint32_t sv, uint32_t pv) { return TruthTable(code, dv, pv, sv); }),
                  image.Pixels(0));
        if (sf >= 0) {
            EXPECT_EQ(s, operands.Pixels(sourcePage));
        }
        if (pf >= 0) {
            EXPECT_EQ(p, operands.Pixels(patternPage));
        }
    }
}

// ---- A page combined with itself -----------------------------------------

TEST(Rop3Combine, APageCombinedWithItselfReadsEveryPixelAsItWas) {
    // The offsets stay within two pixels, which keeps every operand inside the 10 by 8 page. With
    // dy = -2 the pattern starts at row 4 and its four rows end at row 7, the last one.
    struct Offset {
        const char* name;
        int32_t dx, dy;
    };
    // The source's corner against the rectangle's at (2, 2).
    const Offset offsets[] = {
        {"one pixel to the left", -1, 0}, {"one pixel to the right", 1, 0}, {"one row above", 0, -1},
        {"one row below", 0, 1},          {"up and left", -1, -1},          {"down and right", 2, 1},
        {"down and left", -2, 1},         {"up and right", 1, -2},
    };
    for (const Offset& o : offsets) {
        // 0xCC depends on the source alone, 0xB8 on all three operands. With source and pattern
        // shifted opposite ways, no single direction of walking the pixels in place would read
        // both before they are overwritten.
        for (int32_t code : {0xCC, 0xB8}) {
            SCOPED_TRACE(testing::Message() << o.name << " code " << code);
            Image image;
            image.Add(24, 10, 8, 0, Colours(80, 9));
            const std::vector<uint32_t> before = image.Pixels(0);
            // With the source also as the pattern, the other way round.
            ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 2, 2, 5, 4, image.handle(), 0, 2 + o.dx, 2 + o.dy,
                                              image.handle(), 0, 2 - o.dx, 2 - o.dy, 0, code));
            // Model changes its own copy of the old colours, while both operands point at the
            // untouched vector.
            EXPECT_EQ(Model(before, 10, {2, 2, 5, 4}, {&before, 10, 2 + o.dx, 2 + o.dy},
                            {&before, 10, 2 - o.dx, 2 - o.dy}, 0,
                            [code](uint32_t d, uint32_t s, uint32_t p) {
                                return code == 0xCC ? s : (s & d) | (~s & p);
                            }),
                      image.Pixels(0));
        }
    }
}

// ---- The rectangle, refusals ---------------------------------------------

TEST(Rop3Combine, TheRectangleIsCutToFitEveryPage) {
    Image image, sources;
    image.Add(24, 8, 6, 0, Colours(48, 11));
    sources.Add(24, 5, 9, 0, Colours(45, 12));
    const std::vector<uint32_t> d = image.Pixels(0), s = sources.Pixels(0);
    // A negative width takes the rest of the row (8 - 2), cut by the
    // source's 5 - 1 columns; 10 rows, cut by the page's 6 - 3.
    ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 2, 3, -1, 10, sources.handle(), 0, 1, 0, 0, 0, 0, 0, 0, 0xCC));
    // The remaining size is min(8 - 2, 5 - 1) = 4 columns and min(10, 6 - 3) = 3 rows.
    EXPECT_EQ(Model(d, 8, {2, 3, 4, 3}, {&s, 5, 1, 0}, {nullptr, 0, 0, 0}, 0,
                    [](uint32_t, uint32_t sv, uint32_t) { return sv; }),
              image.Pixels(0));
    // A corner beyond the page is its last pixel.
    ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 100, 100, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0xABCDEF, 0xF0));
    EXPECT_EQ(0xABCDEFu, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 7, 5)));
    // The old colours still hold here: the first call reached columns 2 to 5 only, so column 6 of
    // row 5 was never written.
    EXPECT_EQ(d[5 * 8 + 6], static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 6, 5))) << "one pixel only";
}

TEST(Rop3Combine, RefusalsChangeNothingAndReportNoProgress) {
    Image image, sources;
    // A palette page on purpose: a call that got as far as combining would turn it into a 24-bit
    // one, which the loop can detect.
    image.Add(8, 4, 3, 0x102030, {0x102030, 0x405060});
    sources.Add(24, 4, 3, 0);
    const TVX_IMAGE h = image.handle(), s = sources.handle();
    struct Case {
        const char* name;
        std::function<TVX_RESULT()> call;
    };
    // Each entry has one bad argument. A size of 0 is refused, unlike a negative one, which takes
    // the rest of the page.
    const Case cases[] = {
        {"page -1", [h] { return TVX(TVX_ROP3Combine)(h, -1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"x -1", [h] { return TVX(TVX_ROP3Combine)(h, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"y -1", [h] { return TVX(TVX_ROP3Combine)(h, 0, 0, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"width 0", [h] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"height 0", [h] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"source x -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, s, 0, -1, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"source y -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, s, 0, 0, -1, 0, 0, 0, 0, 0, 0xCC); }},
        {"pattern x -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, 0, 0, 0, 0, s, 0, -1, 0, 0, 0xF0); }},
        {"pattern y -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, 0, 0, 0, 0, s, 0, 0, -1, 0, 0xF0); }},
        {"source page 1 of 1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, s, 1, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"source page -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, s, -1, 0, 0, 0, 0, 0, 0, 0, 0xCC); }},
        {"pattern page -1", [h, s] { return TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, 0, 0, 0, 0, s, -1, 0, 0, 0, 0xF0); }},
    };
    tvxtest::ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(h, &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
    const std::vector<uint32_t> before = image.Pixels(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVX_INVALID_ARGUMENT, c.call());
        EXPECT_NE(0, image.TableSize(0)) << "the palette page became 24-bit";
        EXPECT_EQ(before, image.Pixels(0));
        // The recorder is not cleared between cases, so this also covers the cases before.
        EXPECT_TRUE(host.calls.empty());
    }
    // Handles of no image are no source and no pattern.
    EXPECT_EQ(0, TVX(TVX_ROP3Combine)(h, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0x00FF00, 0xF0));
    // The pattern handle -1 was passed over, so 0xF0 painted the colour argument.
    EXPECT_EQ(0x00FF00u, static_cast<uint32_t>(TVX(TVX_GetPixel)(h, 0, 0, 0)));
}

TEST(Rop3Combine, ARefusedSyncChangesNothing) {
    Image image;
    image.Add(8, 3, 3, 0x445566);
    tvxtest::SyncRecorder sync;
    sync.answer = 0;
    // The sync callback is set for the library and not for one image, so it has to be taken off
    // before the local recorder goes out of scope.
    ASSERT_EQ(0, TVX(TVX_SetSync)(&tvxtest::SyncRecorder::Callback, tvxtest::UserValue(&sync)));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF));
    // A refused phase 1 is not followed by a phase 2.
    EXPECT_EQ(std::vector<int32_t>{1}, sync.phases);
    // One bracket for all three handles.
    sync.answer = 1;
    EXPECT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, 1, 1, image.handle(), 0, 1, 1, image.handle(), 0, 2,
                                      2, 0, 0xFF));
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    // The recorder still holds the 1 of the refused call; the second call adds 1 and 2. The outer
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ((std::vector<int32_t>{1, 1, 2}), sync.phases);
    // The refused call would have whitened only pixel (0, 0), as did the accepted one; this pixel
    // served as source and stays as it was.
    EXPECT_EQ(0x445566u, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 1, 1)));
    EXPECT_EQ(0xFFFFFFu, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 0, 0)));
}

// ---- Progress --------------------------------------------------------------

TEST(Rop3Combine, RowsAreReportedAndACancelledCallKeepsTheRowsDone) {
    {
        Image image;
        image.Add(24, 4, 3, 0);
        tvxtest::ProgressRecorder host;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback,
                                          tvxtest::UserValue(&host)));
        ASSERT_EQ(0, TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF));
        // A 24-bit page needs no conversion, so the rows are the only stage. Row k of 3 is
        // reported as 1000000000 * k / 3 rounded down, and the end of the stage repeats the full
        // value before the closing report.
        const std::vector<std::pair<int32_t, uint32_t>> expected = {
            {1, 1000000000u}, {2, 0u}, {2, 333333333u}, {2, 666666666u}, {2, 1000000000u}, {2, 1000000000u},
            {3, 1000000000u}};
        EXPECT_EQ(expected, host.calls);
    }
    {
        // A palette page: its conversion is the first of two stages. The
        // host stops at the second row.
        Image image;
        image.Add(8, 4, 3, 0x808080);
        tvxtest::ProgressRecorder host;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback,
                                          tvxtest::UserValue(&host)));
        // Start, the conversion (its start, 3 rows, its end), the rows'
        // start, row 1, row 2 refused.
        host.cancelAt = 8;
        EXPECT_EQ(TVX_CANCELLED,
                  TVX(TVX_ROP3Combine)(image.handle(), 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF));
        // Calls 0 to 8 are the ones counted above, and one more reports the cancellation.
        ASSERT_EQ(10u, host.calls.size());
        // Each stage is worth 500000000. Two of three rows make 666666666 of the whole range,
        // halved to 333333333 within the second stage.
        EXPECT_EQ(std::make_pair(2, 500000000u + 333333333u), host.calls[8]);
        EXPECT_EQ(std::make_pair(4, 500000000u), host.calls[9]) << "the position at the end of the stages done";
        // The conversion was complete before the cancellation and is not undone.
        EXPECT_EQ(0, image.TableSize(0));
        const uint32_t w = 0xFFFFFFu, g = 0x808080u;
        // Row 2 is written before it is reported, so refusing its report leaves two white rows of
        // four pixels and one grey row.
        EXPECT_EQ((std::vector<uint32_t>{w, w, w, w, w, w, w, w, g, g, g, g}), image.Pixels(0));
    }
}

}  // namespace
