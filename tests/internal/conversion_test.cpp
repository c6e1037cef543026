// The sixteen pixel format conversions against a plain per-pixel model of
// each rule, on small pages of odd widths whose padding holds garbage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colour/convert/convert_page.h"
#include "colour/gray_level.h"
#include "page_builders.h"

namespace {

using namespace tvx;
using tvxtest::Lcg;

// The members stand in the byte order of an Rgb24 pixel, blue first, so three consecutive bytes
// can initialise one directly.
struct Rgb {
    std::uint8_t b, g, r;
    bool operator==(const Rgb& o) const { return b == o.b && g == o.g && r == o.r; }
};

// Both overloads call the library's GrayLevel, so the model checks where greys are used but not
// the formula itself. The fixed values 29, 76 and 149 in PaletteFromRgb24IsOrderedByGrey do that.
std::uint8_t Grey(const ColourEntry& e) { return GrayLevel(e.red, e.green, e.blue); }
std::uint8_t Grey(const Rgb& c) { return GrayLevel(c.r, c.g, c.b); }

Rgb RgbAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = page.Row(y) + 3 * x;
    return Rgb{p[0], p[1], p[2]};
}

// The colours of an Rgb24 page in the order of first appearance, then sorted
// by grey level as a selection sort does it.
std::vector<Rgb> ModelPalette(const Page& source) {
    std::vector<Rgb> list;
    for (std::int32_t y = 0; y < source.Height(); ++y)
        for (std::int32_t x = 0; x < source.Width(); ++x) {
            const Rgb c = RgbAt(source, x, y);
            if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
        }
    // Writing i + 1 < size, not i < size - 1, keeps the unsigned arithmetic from wrapping round
    // when the list is empty.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (Grey(list[j]) < Grey(list[m])) m = j;
        // The swap makes the order of equal greys depend on the algorithm. With greys 5a, 5b, 3
        // the first swap gives 3, 5b, 5a, so 5b now precedes 5a. A stable sort would keep 5a first
        // and predict a different palette.
        std::swap(list[i], list[m]);
    }
    return list;
}

// Returns the distinct pixel values in ascending order, so a value's position in the list is its
// expected palette index. Only pixels inside the width are read, which keeps garbage in the
// padding out of the palette.
std::vector<std::uint8_t> GreysUsed(const Page& source) {
    std::vector<std::uint8_t> greys;
    for (std::int32_t y = 0; y < source.Height(); ++y)
        for (std::int32_t x = 0; x < source.Width(); ++x) greys.push_back(source.Row(y)[x]);
    std::sort(greys.begin(), greys.end());
    greys.erase(std::unique(greys.begin(), greys.end()), greys.end());
    return greys;
}

// Writes one pixel in the page's own format, keeping only as many low bits of `value` as the
// format holds. Coordinates are not checked.
void SetPixelModel(Page& page, std::int32_t x, std::int32_t y, std::uint32_t value) {
    std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case kMono1:
        // Bits are only ever set, so the row must start out clear. Pixel 0 is the top bit: x = 10
        // lands in byte 1 with mask 0x80 >> 2 = 0x20.
        if (value) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        break;
    case kRgb24:
        row[3 * x] = static_cast<std::uint8_t>(value);
        row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        break;
    default: row[x] = static_cast<std::uint8_t>(value);
    }
}

// Puts blue in the low byte and red in bits 16 to 23, the order in which SetPixelModel splits a
// value for Rgb24. The fourth byte of the entry is dropped.
std::uint32_t Packed(const ColourEntry& e) { return e.blue | (e.green << 8) | (e.red << 16); }

// The expected destination: header and colour table as the rules say, pixels
// per pixel, padding zero.
void Model(const Page& source, std::int32_t target, Page& expected) {
    const std::int32_t w = source.Width(), h = source.Height();
    tvxtest::Shape(expected, target, w, h);
    // The header is taken over whole and replaces what Shape set, so bitCount has to be corrected
    // after this line, not before it.
    expected.header = source.header;
    expected.header.bitCount = BitCountOf(target);
    // The whole table is copied first. A palette built below overwrites only its own leading
    // entries, so with 7 colours the entries from 7 on must still equal those of the source.
    std::memcpy(expected.colours, source.colours, sizeof expected.colours);
    if (target == kGray8) {
        expected.header.clrUsed = 256;
        FillGreyRamp(expected.colours);
    }
    // Only the count goes to zero; the table copied above is still expected in an Rgb24
    // destination.
    if (target == kRgb24) expected.header.clrUsed = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> greys;
    if (source.format == kRgb24 && (target == kMono1 || target == kPalette8)) {
        palette = ModelPalette(source);
        expected.header.clrUsed = static_cast<std::uint32_t>(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i)
            expected.colours[i] = ColourEntry{palette[i].b, palette[i].g, palette[i].r, 0};
    }
    if (source.format == kGray8 && (target == kMono1 || target == kPalette8)) {
        greys = GreysUsed(source);
        expected.header.clrUsed = static_cast<std::uint32_t>(greys.size());
        for (std::size_t i = 0; i < greys.size(); ++i)
            expected.colours[i] = ColourEntry{greys[i], greys[i], greys[i], 0};
    }
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t v = 0;
            // Folds the pair into one number, which is unique as long as the target lies between 0
            // and 3: source 2 with target 3 gives 11, and no other such pair does.
            switch (source.format * 4 + target) {
            case kMono1 * 4 + kGray8: {
                const int bit = tvxtest::Mono1Bit(source, x, y);
                v = bit ? (source.header.clrUsed > 1 ? Grey(source.colours[1]) : 0) : Grey(source.colours[0]);
                break;
            }
            case kMono1 * 4 + kPalette8: v = static_cast<std::uint32_t>(tvxtest::Mono1Bit(source, x, y)); break;
            // Entry 1 is used for a set bit whatever clrUsed says, unlike the Gray8 case above.
            // That is why kCases runs both targets with one and with two colours in use.
            case kMono1 * 4 + kRgb24: v = Packed(source.colours[tvxtest::Mono1Bit(source, x, y)]); break;
            // A bit is set only when there are exactly two greys and the pixel has the lighter
            // one. With a single grey the whole page stays clear.
            case kGray8 * 4 + kMono1: v = greys.size() == 2 && source.Row(y)[x] == greys[1]; break;
            case kGray8 * 4 + kPalette8:
                v = static_cast<std::uint32_t>(std::find(greys.begin(), greys.end(), source.Row(y)[x]) - greys.begin());
                break;
            // The multiplication repeats the grey in all three channels: 0x2A becomes 0x2A2A2A.
            case kGray8 * 4 + kRgb24: v = source.Row(y)[x] * 0x010101u; break;
            // The lowest bit of the index decides and colours play no part. The random sources
            // also contain indices above 1, so index 7 must give 1 and index 8 must give 0.
            case kPalette8 * 4 + kMono1: v = source.Row(y)[x] & 1u; break;
            case kPalette8 * 4 + kGray8: {
                const std::uint8_t i = source.Row(y)[x];
                // Indices at or past clrUsed turn black even though the table holds a random
                // colour there. With clrUsed 200, index 230 gives 0.
                v = i < source.header.clrUsed ? Grey(source.colours[i]) : 0;
                break;
            }
            case kPalette8 * 4 + kRgb24: v = Packed(source.colours[source.Row(y)[x]]); break;
            case kRgb24 * 4 + kGray8: v = Grey(RgbAt(source, x, y)); break;
            case kRgb24 * 4 + kMono1:
            case kRgb24 * 4 + kPalette8:
                // The search cannot miss, because the palette was built from these same pixels.
                // For Mono1 the position must be 0 or 1, so the source may hold two colours at
                // most.
                v = static_cast<std::uint32_t>(std::find(palette.begin(), palette.end(), RgbAt(source, x, y)) -
                                               palette.begin());
                break;
            // FAIL returns from the enclosing function, which works only because Model returns
            // void. The calling test carries on with an incomplete `expected`.
            default: FAIL() << "no model for " << source.format << " -> " << target;
            }
            SetPixelModel(expected, x, y, v);
        }
}

// A source page whose pixels use at most `colours` different values (0 for
// no limit); everything outside the pixels is random.
void MakeSource(Page& page, std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t colours,
                std::uint32_t clrUsed, Lcg& rng) {
    tvxtest::Shape(page, format, width, height);
    // Random bytes go in first and the pixels are written over them afterwards; the other way
    // round would destroy the limited set of colours.
    tvxtest::FillRandom(page, rng);
    // The fourth byte is random as well, so a table that is copied can be told from one that is
    // rebuilt. Braces fix the order of the four draws from left to right, which keeps the pages
    // reproducible.
    for (auto& e : page.colours) e = ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                                 static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
    if (format == kGray8) FillGreyRamp(page.colours);
    page.header.clrUsed = clrUsed;
    std::vector<std::uint32_t> set;
    // Repeats are rejected, so the set ends up with exactly `colours` different values. For the
    // one-byte formats a count above 256 would never be reached and the loop would not end.
    while (set.size() < colours) {
        const std::uint32_t v = rng.Next() & (format == kRgb24 ? 0xFFFFFFu : 0xFFu);
        if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
    }
    // Mono1 keeps every bit pattern, padding bits included.
    if (format != kMono1) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                // The set only limits the values: a page of one pixel shows one of them however
                // many were asked for. An unlimited draw is cut to the pixel size by
                // SetPixelModel.
                std::uint32_t v = set.empty() ? rng.Next() : set[rng.Below(static_cast<std::uint32_t>(set.size()))];
                SetPixelModel(page, x, y, v);
            }
    }
    // The name and the two fields are there so that the tests can see whether data besides the
    // pixels reaches the destination.
    page.SetName("source page");
    page.fields.SetText(TextFieldTag(2), "caption");
    page.fields.SetInteger(kTagDpiX, 300);
}

struct Case {
    std::int32_t source, target;
    std::uint32_t colours;  // distinct pixel values (0: any)
    std::uint32_t clrUsed;
};

// Each of the sixteen source and target pairs occurs at least once. Colour limits are set where
// the target cannot hold more, such as 1 or 2 for Gray8 to Mono1, and clrUsed varies where the
// rule depends on it.
const Case kCases[] = {
    {kMono1, kMono1, 0, 2},       {kMono1, kGray8, 0, 2},       {kMono1, kGray8, 0, 1},
    {kMono1, kPalette8, 0, 2},    {kMono1, kRgb24, 0, 1},       {kMono1, kRgb24, 0, 2},
    {kGray8, kMono1, 1, 256},     {kGray8, kMono1, 2, 256},     {kGray8, kGray8, 0, 256},
    {kGray8, kPalette8, 0, 256},  {kGray8, kPalette8, 3, 256},  {kGray8, kRgb24, 0, 256},
    {kPalette8, kMono1, 0, 2},    {kPalette8, kMono1, 0, 1},    {kPalette8, kGray8, 0, 200},
    {kPalette8, kPalette8, 0, 77}, {kPalette8, kRgb24, 0, 256},  {kRgb24, kMono1, 1, 0},
    {kRgb24, kMono1, 2, 0},       {kRgb24, kGray8, 0, 0},       {kRgb24, kPalette8, 1, 0},
    {kRgb24, kPalette8, 7, 0},    {kRgb24, kPalette8, 200, 0},  {kRgb24, kRgb24, 0, 0},
};

// Widths 1 to 33 cover every count of leftover pixels in a Mono1 byte and every row alignment
// several times; the larger ones lie around multiples of 16 and 32.
std::vector<std::int32_t> Widths() {
    std::vector<std::int32_t> widths;
    for (std::int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    for (std::int32_t w : {47, 48, 49, 63, 64, 65, 97}) widths.push_back(w);
    return widths;
}

TEST(Conversion, EveryKernelMatchesThePerPixelRule) {
    // One generator serves the whole loop, so a new case or width changes the random pages of
    // everything that follows it.
    Lcg rng(7);
    for (const Case& c : kCases) {
        for (std::int32_t width : Widths()) {
            for (std::int32_t height : {1, 3}) {
                SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target << " colours " << c.colours
                                                  << " clrUsed " << c.clrUsed << " width " << width << " height "
                                                  << height);
                Page source, destination, expected;
                MakeSource(source, c.source, width, height, c.colours, c.clrUsed, rng);
                const std::vector<std::uint8_t> before = tvxtest::Snapshot(source);
                tvxtest::ProgressLog log;
                ASSERT_EQ(kOk, ConvertPage(source, destination, c.target, &tvxtest::ProgressLog::Call, &log));
                EXPECT_EQ(before, tvxtest::Snapshot(source)) << "the source changed";

                ASSERT_EQ(c.target, destination.format);
                ASSERT_NE(nullptr, destination.bits);
                EXPECT_EQ(-1, destination.sourceIndex);
                // A conversion to the same format is held to a stricter rule than the model: the
                // garbage in the padding must come across too, whereas the model expects zero
                // there.
                if (c.source == c.target) {
                    // An exact copy, padding bytes included.
                    EXPECT_EQ(before, tvxtest::Snapshot(destination));
                } else {
                    Model(source, c.target, expected);
                    // These two checks end the test on a mismatch, so the comparison of the pixel
                    // bytes below cannot run past the end of the smaller buffer.
                    ASSERT_EQ(expected.stride, destination.stride);
                    ASSERT_EQ(expected.imageSize, destination.imageSize);
                    EXPECT_EQ(0, std::memcmp(&expected.header, &destination.header, sizeof expected.header));
                    EXPECT_EQ(expected.header.clrUsed, destination.header.clrUsed);
                    EXPECT_EQ(0, std::memcmp(expected.colours, destination.colours, sizeof expected.colours));
                    // Pixels, padding and Mono1 bits past the width: all as the model.
                    EXPECT_EQ(0, std::memcmp(expected.bits, destination.bits, static_cast<std::size_t>(expected.imageSize)));
                }
                ASSERT_NE(nullptr, destination.name);
                EXPECT_STREQ("source page", destination.name);
                // Equal text at a different address shows that the destination has its own copy of
                // the name and does not share the source's.
                EXPECT_NE(source.name, destination.name);
                const TextField* caption = destination.fields.Find(TextFieldTag(2));
                ASSERT_NE(nullptr, caption);
                EXPECT_STREQ("caption", TextFieldList::TextOf(*caption));
                ASSERT_FALSE(log.calls.empty());
                // A complete run opens with step 1 and closes with step 3; ProgressOfACompleteRun
                // checks the reports in between.
                EXPECT_EQ(1, log.calls.front().first);
                EXPECT_EQ(3, log.calls.back().first);
            }
        }
    }
}

// ---- Colours that must fit ------------------------------------------------

void PaintRgb(Page& page, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = page.Row(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

TEST(Conversion, PaletteFromRgb24IsOrderedByGrey) {
    Page source, destination;
    tvxtest::Shape(source, kRgb24, 3, 2);
    // Blue, red and green: grey 29, 76 and 149; the first colour seen is green.
    PaintRgb(source, 0, 0, 0, 255, 0);
    PaintRgb(source, 1, 0, 255, 0, 0);
    PaintRgb(source, 2, 0, 0, 0, 255);
    PaintRgb(source, 0, 1, 0, 0, 255);
    PaintRgb(source, 1, 1, 0, 255, 0);
    PaintRgb(source, 2, 1, 255, 0, 0);
    ASSERT_EQ(kOk, ConvertPage(source, destination, kPalette8, &tvxtest::NoProgress, nullptr));
    ASSERT_EQ(3u, destination.header.clrUsed);
    // ColourEntry lists blue first, so {255, 0, 0, 0} is blue. Comparing all 4 bytes also requires
    // the last one to be zero.
    const ColourEntry blue{255, 0, 0, 0}, red{0, 0, 255, 0}, green{0, 255, 0, 0};
    EXPECT_EQ(0, std::memcmp(&blue, &destination.colours[0], 4));
    EXPECT_EQ(0, std::memcmp(&red, &destination.colours[1], 4));
    EXPECT_EQ(0, std::memcmp(&green, &destination.colours[2], 4));
    EXPECT_EQ(29, Grey(destination.colours[0]));
    EXPECT_EQ(76, Grey(destination.colours[1]));
    EXPECT_EQ(149, Grey(destination.colours[2]));
    // Row 0 is green, red, blue and the sorted palette is blue, red, green, which gives 2, 1, 0.
    // Row 1 is blue, green, red and gives 0, 2, 1.
    const std::uint8_t row0[3] = {2, 1, 0}, row1[3] = {0, 2, 1};
    EXPECT_EQ(0, std::memcmp(row0, destination.Row(0), 3));
    EXPECT_EQ(0, std::memcmp(row1, destination.Row(1), 3));
}

// 256 colours in ascending grey order: the colour entered last is index 255
// both while counting (stored as the empty mark) and in the palette. It comes
// back in later rows, between other colours and in runs. With `extra`, a 257th
// colour sits in the very last pixel.
void PaintColour(Page& page, std::int32_t x, std::int32_t y, std::int32_t i) {
    PaintRgb(page, x, y, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i));
}

void Make256Colours(Page& page, bool extra) {
    tvxtest::Shape(page, kRgb24, 64, extra ? 7 : 6);
    // The 256 colours fill rows 0 to 3 at 64 a row, so colour 255 first appears in the last pixel
    // of row 3.
    for (std::int32_t i = 0; i < 256; ++i) PaintColour(page, i % 64, i / 64, i);
    for (std::int32_t x = 0; x < 64; ++x) {
        PaintColour(page, x, 4, x % 2 ? 255 : x);
        PaintColour(page, x, 5, 255);
        if (extra) PaintColour(page, x, 6, x);
    }
    // Overwrites the last pixel of row 6. PaintColour gives red and green the same value, so a
    // colour with red 1 and green 2 cannot be among the first 256.
    if (extra) PaintRgb(page, 63, 6, 1, 2, 3);
}

TEST(Conversion, ExactlyTwoHundredFiftySixColoursFitAPalette) {
    Page source, destination, expected;
    Make256Colours(source, false);
    ASSERT_EQ(kOk, ConvertPage(source, destination, kPalette8, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(256u, destination.header.clrUsed);
    Model(source, kPalette8, expected);
    EXPECT_EQ(0, std::memcmp(expected.colours, destination.colours, sizeof expected.colours));
    EXPECT_EQ(0, std::memcmp(expected.bits, destination.bits, static_cast<std::size_t>(expected.imageSize)));
    // Every pixel of the colour at index 255 is found again: one in row 3,
    // every other one of row 4, all of row 5.
    std::int32_t at255 = 0;
    for (std::int32_t y = 0; y < source.Height(); ++y)
        for (std::int32_t x = 0; x < source.Width(); ++x) at255 += destination.Row(y)[x] == 255;
    EXPECT_EQ(1 + 32 + 64, at255);
    EXPECT_EQ(0, destination.colours[255].red ^ 255);
}

TEST(Conversion, TooManyColoursFailBeforeTheDestinationIsTouched) {
    Page rgb257, grey3, palette3;
    Make256Colours(rgb257, true);
    tvxtest::Shape(grey3, kGray8, 5, 2);
    grey3.Row(0)[0] = 10;
    grey3.Row(0)[4] = 20;
    grey3.Row(1)[2] = 30;
    tvxtest::Shape(palette3, kPalette8, 9, 2);
    palette3.header.clrUsed = 3;  // only indices 0 and 1 occur
    palette3.Row(1)[3] = 1;
    const struct {
        const char* what;
        const Page* source;
        std::int32_t target;
        // The number of progress calls shows where the conversion gave up. The leading 1 is the
        // start call, and the rest are rows reported before the failure.
        std::size_t calls;
    } cases[] = {
        {"257 colours to Palette8", &rgb257, kPalette8, 1 + 6},  // rows before the 257th colour
        {"257 colours to Mono1", &rgb257, kMono1, 1},
        {"three greys to Mono1", &grey3, kMono1, 1 + 2},
        {"three colours in use to Mono1", &palette3, kMono1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Page destination;
        const std::vector<std::uint8_t> before = tvxtest::Snapshot(*c.source);
        tvxtest::ProgressLog log;
        EXPECT_EQ(InvalidArgument, ConvertPage(*c.source, destination, c.target, &tvxtest::ProgressLog::Call, &log));
        EXPECT_EQ(before, tvxtest::Snapshot(*c.source));
        EXPECT_EQ(kNoPixels, destination.format);
        EXPECT_EQ(nullptr, destination.bits);
        ASSERT_EQ(c.calls, log.calls.size());
        for (const auto& call : log.calls) EXPECT_NE(3, call.first) << "no end call after a failure";
    }
}

TEST(Conversion, Gray8GreysBecomeThePaletteAndTwoGreysMono1) {
    Page source, destination;
    tvxtest::Shape(source, kGray8, 1, 3);  // one pixel wide: the last column is the first
    FillGreyRamp(source.colours);
    // The distinct greys sort to 9 and 200, so the three rows must map to 1, 0 and 1.
    source.Row(0)[0] = 200;
    source.Row(1)[0] = 9;
    source.Row(2)[0] = 200;
    ASSERT_EQ(kOk, ConvertPage(source, destination, kPalette8, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(2u, destination.header.clrUsed);
    EXPECT_EQ(9, destination.colours[0].red);
    EXPECT_EQ(200, destination.colours[1].blue);
    EXPECT_EQ(1, destination.Row(0)[0]);
    EXPECT_EQ(0, destination.Row(1)[0]);

    // The destination still holds the Palette8 result, so this call also checks that earlier
    // content is replaced.
    ASSERT_EQ(kOk, ConvertPage(source, destination, kMono1, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(2u, destination.header.clrUsed);
    EXPECT_EQ(9, destination.colours[0].green);   // the darker grey: entry 0, clear bits
    EXPECT_EQ(200, destination.colours[1].green);  // the lighter: entry 1, set bits
    EXPECT_EQ(0x80, destination.Row(0)[0]);
    EXPECT_EQ(0x00, destination.Row(1)[0]);
}

TEST(Conversion, Mono1WithOneColourInUse) {
    Page source, grey, rgb;
    tvxtest::Shape(source, kMono1, 8, 1);
    // Pixels 0 to 3 are clear and use entry 0; pixels 4 to 7 are set. The checks look at pixel 0
    // and pixel 7, one from each half.
    source.Row(0)[0] = 0x0F;
    source.header.clrUsed = 1;
    source.colours[0] = ColourEntry{100, 100, 100, 0};
    source.colours[1] = ColourEntry{10, 20, 30, 0};
    ASSERT_EQ(kOk, ConvertPage(source, grey, kGray8, &tvxtest::NoProgress, nullptr));
    ASSERT_EQ(kOk, ConvertPage(source, rgb, kRgb24, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(100, grey.Row(0)[0]);
    EXPECT_EQ(0, grey.Row(0)[7]);  // set bits: grey 0 with one colour in use
    const std::uint8_t entry1[3] = {10, 20, 30};
    // Pixel 7 starts at byte 3 * 7 = 21, and its bytes are blue, green, red like the members of
    // the entry.
    EXPECT_EQ(0, std::memcmp(entry1, rgb.Row(0) + 21, 3));  // but entry 1 for Rgb24
}

// ---- Progress and cancellation -----------------------------------------------

struct SourceRun {
    Page source;
    std::int32_t target;
};

// Prepares a 5 by 3 page that the given target can accept, so that a run ends early only for the
// reason under test.
void MakeRun(SourceRun& run, std::int32_t source, std::int32_t target) {
    Lcg rng(source * 4 + target + 1);
    // The condition covers the whole || expression. Two colours suit every Rgb24 target, including
    // Mono1, and Gray8 needs the limit only for Mono1.
    const std::uint32_t colours = source == kRgb24 || (source == kGray8 && target == kMono1) ? 2 : 0;
    // Palette8 to Mono1 is refused when clrUsed is above 2, hence the special value; the other
    // pairs get 200.
    MakeSource(run.source, source, 5, 3, colours, source == kPalette8 && target == kMono1 ? 2 : 200, rng);
    run.target = target;
}

using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;

TEST(Conversion, ProgressOfACompleteRun) {
    // Each pair is a step and a number: step 1 gives the total, step 2 the work done so far and
    // step 3 the total again. Three rows count once here, and twice in the two-pass list, which
    // therefore ends at 6.
    const Calls onePass = {{1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 3}};
    const Calls twoPass = {{1, 6}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {3, 6}};
    const Calls copy = {{1, 1}, {2, 0}, {2, 1}, {3, 1}};
    for (std::int32_t s = 0; s < 4; ++s)
        for (std::int32_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(::testing::Message() << s << " -> " << t);
            SourceRun run;
            MakeRun(run, s, t);
            Page destination;
            tvxtest::ProgressLog log;
            ASSERT_EQ(kOk, ConvertPage(run.source, destination, t, &tvxtest::ProgressLog::Call, &log));
            // Rgb24 to Mono1 is missing on purpose: it reports three rows in all, like the
            // one-pass conversions.
            const bool twoPasses = (s == kGray8 && (t == kMono1 || t == kPalette8)) || (s == kRgb24 && t == kPalette8);
            EXPECT_EQ(s == t ? copy : twoPasses ? twoPass : onePass, log.calls);
        }
    // One grey to Mono1: the second pass is a single report.
    SourceRun run;
    Lcg rng(3);
    MakeSource(run.source, kGray8, 5, 3, 1, 256, rng);
    Page destination;
    tvxtest::ProgressLog log;
    ASSERT_EQ(kOk, ConvertPage(run.source, destination, kMono1, &tvxtest::ProgressLog::Call, &log));
    // The counting pass reports rows 1 to 3, then the count jumps straight to 6 because the
    // mapping is reported as a whole.
    EXPECT_EQ((Calls{{1, 6}, {2, 1}, {2, 2}, {2, 3}, {2, 6}, {3, 6}}), log.calls);
}

TEST(Conversion, CancelledAtTheStartLeavesTheDestinationCleared) {
    for (std::int32_t s = 0; s < 4; ++s)
        for (std::int32_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(::testing::Message() << s << " -> " << t);
            SourceRun run;
            MakeRun(run, s, t);
            const std::vector<std::uint8_t> before = tvxtest::Snapshot(run.source);
            Page destination;
            tvxtest::Shape(destination, kRgb24, 4, 4);  // earlier content goes
            destination.SetName("old");
            tvxtest::ProgressLog log;
            // Calls are counted from 1, so this refuses the start call itself, before any row.
            log.refuseAt = 1;
            EXPECT_EQ(Cancelled, ConvertPage(run.source, destination, t, &tvxtest::ProgressLog::Call, &log));
            EXPECT_EQ(kNoPixels, destination.format);
            EXPECT_EQ(nullptr, destination.bits);
            EXPECT_EQ(nullptr, destination.name);
            EXPECT_EQ(1u, log.calls.size());
            EXPECT_EQ(before, tvxtest::Snapshot(run.source));
        }
}

TEST(Conversion, CancelledDuringTheRows) {
    struct Cancel {
        std::int32_t source, target;
        // Call 1 is the start, so call 2 is the first row. For a two-pass conversion of three
        // rows, calls 2 to 4 belong to counting and call 5 is the first mapped row.
        std::size_t refuseAt;  // which progress call returns 0
        bool keepsRows;        // partly converted destination and an end call, or cleared at once
    };
    const Cancel cases[] = {
        // One pass: the current row is finished, the end call made.
        {kMono1, kGray8, 2, true},      {kMono1, kPalette8, 3, true},  {kMono1, kRgb24, 2, true},
        {kGray8, kRgb24, 2, true},      {kPalette8, kMono1, 2, true},  {kPalette8, kGray8, 3, true},
        {kPalette8, kRgb24, 2, true},   {kRgb24, kGray8, 2, true},
        // Counting passes clear at once.
        {kGray8, kMono1, 2, false},     {kGray8, kPalette8, 3, false}, {kRgb24, kPalette8, 2, false},
        // Mapping passes: Gray8 keeps its rows, Rgb24 clears.
        {kGray8, kMono1, 5, true},      {kGray8, kPalette8, 6, true},  {kRgb24, kMono1, 2, false},
        {kRgb24, kPalette8, 5, false},
        // The copy clears.
        {kRgb24, kRgb24, 2, false},     {kMono1, kMono1, 3, false},
    };
    for (const Cancel& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " -> " << c.target << " refused at call " << c.refuseAt);
        SourceRun run;
        MakeRun(run, c.source, c.target);
        const std::vector<std::uint8_t> before = tvxtest::Snapshot(run.source);
        Page destination;
        tvxtest::ProgressLog log;
        log.refuseAt = c.refuseAt;
        EXPECT_EQ(Cancelled, ConvertPage(run.source, destination, c.target, &tvxtest::ProgressLog::Call, &log));
        EXPECT_EQ(before, tvxtest::Snapshot(run.source));
        if (c.keepsRows) {
            EXPECT_EQ(c.target, destination.format);
            EXPECT_NE(nullptr, destination.bits);
            // Exactly one call follows the refused one: the end call, which repeats the total
            // given at the start. No further row may be reported.
            ASSERT_EQ(c.refuseAt + 1, log.calls.size());
            EXPECT_EQ(3, log.calls.back().first);
            EXPECT_EQ(log.calls.front().second, log.calls.back().second);
        } else {
            EXPECT_EQ(kNoPixels, destination.format);
            EXPECT_EQ(nullptr, destination.bits);
            // The refused call must be the last one, so a cleared destination comes without an end
            // call.
            EXPECT_EQ(c.refuseAt, log.calls.size());
        }
    }
}

TEST(Conversion, AllocationFailureClearsTheDestination) {
    for (std::int32_t s = 0; s < 4; ++s)
        for (std::int32_t t = 0; t < 4; ++t) {
            SCOPED_TRACE(::testing::Message() << s << " -> " << t);
            SourceRun run;
            MakeRun(run, s, t);
            // With no name and no fields to copy, the failure has to come from memory the
            // conversion needs for its own work.
            run.source.SetName(nullptr);
            run.source.fields.Clear();
            Page destination;
            // The limit is set only after MakeRun, which allocates the source page itself.
            MemFailAfter(0);
            const ResultCode result = ConvertPage(run.source, destination, t, &tvxtest::NoProgress, nullptr);
            MemFailAfter(-1);
            EXPECT_EQ(OutOfMemory, result);
            EXPECT_EQ(kNoPixels, destination.format);
            EXPECT_EQ(nullptr, destination.bits);
        }
}

TEST(Conversion, ZeroWidthFailsAndTargetOutsideTheTableIsRefused) {
    Page source, destination;
    source.SetShape(kRgb24, 0, 3);
    // The page is given pixel memory by hand, so that the zero width is what the conversion has to
    // reject and not a missing buffer.
    source.bits = static_cast<std::uint8_t*>(MemAlloc(4));
    EXPECT_EQ(Failed, ConvertPage(source, destination, kGray8, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(kNoPixels, destination.format);
    Page page;
    tvxtest::Shape(page, kGray8, 2, 2);
    // 4 and -1 are the nearest values on either side of the valid targets 0 to 3.
    EXPECT_EQ(Failed, ConvertPage(page, destination, 4, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(Failed, ConvertPage(page, destination, -1, &tvxtest::NoProgress, nullptr));
}

}  // namespace
