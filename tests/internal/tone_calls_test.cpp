// The five tone filters as the library object runs them: every pixel format
// against the table model, Gray8 pages relabelled, automatic contrast with
// its compaction, the page walk, pages in trouble, progress and
// cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../support/tone_model.h"
#include "colour/gray_level.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using tonetest::Table;
using tonetest::Tables;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;
using tvxtest::Lcg;

// Owns one image in the library from construction to destruction. It cannot be copied, because two
// owners would remove the same handle twice.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    // Puts the page at the end of the image, which owns it from then on. The returned reference is
    // to that same page object, so a test can look through it at what a filter did.
    Page& Add(std::unique_ptr<Page> page) {
        Page& added = *page;
        EXPECT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        // The image has the page now; without this the unique_ptr would delete it as well.
        page.release();
        return added;
    }

private:
    tvx::ImageHandle handle_;
};

// Every byte random (padding included); palette pages use values below
// their colour count only; reserved bytes random too.
std::unique_ptr<Page> Random(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed,
                             std::uint32_t used = 200) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    Lcg rng(seed);
    tvxtest::FillRandom(*page, rng);
    // Braces evaluate their elements from left to right, so a seed gives the same table with every
    // compiler.
    for (auto& e : page->colours)
        e = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                             static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    // Replaces the random colours, since a grey page's table has to be the ramp.
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    if (format == tvx::kPalette8) {
        // Folds each pixel into the colours in use: with 200 of them, a byte of 230 becomes 30.
        // Padding bytes lie beyond the width and stay random.
        page->header.clrUsed = used;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                page->Row(y)[x] = static_cast<std::uint8_t>(page->Row(y)[x] % used);
    }
    return page;
}

// A separate copy made by the library, needed because the filters change pages in place.
std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &tvxtest::NoProgress, nullptr));
    return copy;
}

// Compares the format and image size as well as the snapshot, so a page that was only relabelled
// does not count as the same.
bool Same(const Page& a, const Page& b) {
    return a.format == b.format && a.imageSize == b.imageSize && tvxtest::Snapshot(a) == tvxtest::Snapshot(b);
}

// The page as the tables make it: Rgb24 pixels (padding kept), or the
// colour entries in use (reserved bytes and later entries kept); a Gray8
// page becomes Palette8.
std::unique_ptr<Page> Expected(const Page& before, const Tables& t) {
    // Works on a copy, so the page can afterwards be given to the filter and compared with the
    // result.
    auto page = Copy(before);
    if (page->format == tvx::kRgb24) {
        for (std::int32_t y = 0; y < page->Height(); ++y)
            for (std::int32_t x = 0; x < page->Width(); ++x) {
                // Pixels are stored blue first, so byte 0 goes through the blue table and byte 2
                // through the red one.
                std::uint8_t* p = page->Row(y) + 3 * x;
                p[0] = t.blue[p[0]];
                p[1] = t.green[p[1]];
                p[2] = t.red[p[2]];
            }
        return page;
    }
    // Only the label changes. The pixels stay indices into the ramp, and the tables are applied to
    // the ramp's entries below.
    if (page->format == tvx::kGray8) page->format = tvx::kPalette8;
    for (std::uint32_t i = 0; i < std::min(page->header.clrUsed, 256u); ++i) {
        tvx::ColourEntry& e = page->colours[i];
        e.blue = t.blue[e.blue];
        e.green = t.green[e.green];
        e.red = t.red[e.red];
    }
    return page;
}

// Plays the host: notes each progress call and refuses the one numbered refuseAt. The call is
// noted before the comparison, so the size is at least 1 and a refuseAt of 0 matches none. Calls
// after the refused one are answered with 1 again.
struct Host {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    std::size_t refuseAt = 0;  // 1-based; 0 never
    static std::int32_t TVX_STDCALL Progress(std::int32_t phase, std::uint32_t value, void* user) {
        auto* host = static_cast<Host*>(user);
        host->calls.emplace_back(phase, value);
        return host->calls.size() == host->refuseAt ? 0 : 1;
    }
};

// One filter call bound to its amounts, with the tables that should describe its effect.
struct FilterCase {
    const char* name;
    std::function<ResultCode(tvx::ImageHandle, std::int32_t)> run;
    Tables tables;
};

std::vector<FilterCase> FilterCases() {
    using namespace tonetest;
    // The tables stand in the order red, green, blue, like the filters' arguments. Amounts beyond
    // 255 either way are paired with the model for 255 or -255, which pins the clamping, while
    // -128 and 127 must pass unchanged. A contrast of 0 and a gamma of 1 leave their channel
    // alone.
    return {
        {"brightness 40",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Brightness(h, p, 40); },
         {OffsetModel(40), OffsetModel(40), OffsetModel(40)}},
        {"brightness -300",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Brightness(h, p, -300); },
         {OffsetModel(-255), OffsetModel(-255), OffsetModel(-255)}},
        {"brightness 300",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Brightness(h, p, 300); },
         {OffsetModel(255), OffsetModel(255), OffsetModel(255)}},
        {"contrast 127 -128 -255",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Contrast(h, p, 127, -128, -255); },
         {ContrastModel(127), ContrastModel(-128), ContrastModel(-255)}},
        {"contrast 30 0 -60",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Contrast(h, p, 30, 0, -60); },
         {ContrastModel(30), IdentityModel(), ContrastModel(-60)}},
        {"contrast 1000 -1000 5",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Contrast(h, p, 1000, -1000, 5); },
         {ContrastModel(255), ContrastModel(-255), ContrastModel(5)}},
        {"gamma 2.2 1 0.45",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_GammaCorrection(h, p, 2.2, 1.0, 0.45); },
         {GammaModel(2.2), IdentityModel(), GammaModel(0.45)}},
        {"balance 10 -20 300",
         [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_ColorBalance(h, p, 10, -20, 300); },
         {OffsetModel(10), OffsetModel(-20), OffsetModel(255)}},
    };
}

// Eight filters on five pages. Each pair gets a fresh image and a seed of its own, so no result
// depends on an earlier filter.
TEST(ToneCalls, EveryFilterOnEveryFormatMatchesTheTableModel) {
    struct Format {
        const char* name;
        std::int32_t format, width, height;
    } formats[] = {{"Rgb24", tvx::kRgb24, 77, 9},
                   {"Rgb24 wide", tvx::kRgb24, 301, 20},
                   {"Palette8", tvx::kPalette8, 13, 4},
                   {"Mono1", tvx::kMono1, 21, 3},
                   {"Gray8", tvx::kGray8, 10, 3}};
    std::uint32_t seed = 1;
    for (const FilterCase& filter : FilterCases())
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(filter.name) + " on " + f.name);
            TestImage image;
            Page& page = image.Add(Random(f.format, f.width, f.height, ++seed));
            // Worked out before the filter runs, as the filter overwrites the page.
            const auto expected = Expected(page, filter.tables);
            ASSERT_EQ(tvx::kOk, filter.run(image.handle(), 0));
            EXPECT_TRUE(Same(*expected, page));
        }
}

// A filter with nothing to do must still turn a grey page into a palette page, with the pixels and
// the table as they were.
TEST(ToneCalls, GreyPagesBecomePaletteEvenWhenNothingElseChanges) {
    struct Case {
        const char* name;
        std::function<ResultCode(tvx::ImageHandle)> run;
        bool reportsWithinThePage;
    } cases[] = {
        {"contrast 0", [](tvx::ImageHandle h) { return Library().Filter_Contrast(h, -1, 0, 0, 0); }, false},
        {"brightness 0", [](tvx::ImageHandle h) { return Library().Filter_Brightness(h, -1, 0); }, false},
        // The ramp already spans 0..255; the scan still reports.
        {"auto contrast", [](tvx::ImageHandle h) { return Library().Filter_AutoContrast(h, -1); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestImage image;
        Page& grey = image.Add(Random(tvx::kGray8, 16, 16, 3));
        // Each of the 256 levels occurs exactly once on the 16 by 16 page. Automatic contrast
        // therefore finds no unused entry to drop and no range to widen.
        for (std::int32_t i = 0; i < 256; ++i) grey.Row(i / 16)[i % 16] = static_cast<std::uint8_t>(i);
        auto expected = Copy(grey);
        expected->format = tvx::kPalette8;
        Host host;
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        ASSERT_EQ(tvx::kOk, c.run(image.handle()));
        EXPECT_TRUE(Same(*expected, grey));
        // Without work within the page the host sees only its stage as a whole.
        const std::vector<std::pair<std::int32_t, std::uint32_t>> whole = {
            {1, 1000000000u}, {2, 1000000000u}, {3, 1000000000u}};
        // The recorded calls must equal the bare list for the two filters without work and differ
        // from it for automatic contrast.
        EXPECT_EQ(!c.reportsWithinThePage, whole == host.calls);
    }
}

// The refused values are zero, negative zero, a negative number, negative infinity and NaN, which
// is not above zero because comparing it yields false. They are spread over the three channels,
// and the other two channels are valid each time.
TEST(ToneCalls, AGammaNotAboveZeroIsRefusedBeforeAnyPageChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double refused[][3] = {{0.0, 1.0, 1.0},
                                 {1.0, -0.0, 1.0},
                                 {1.0, 1.0, -2.5},
                                 {nan, 1.0, 1.0},
                                 {1.0, 1.0, -std::numeric_limits<double>::infinity()}};
    for (const auto& g : refused) {
        SCOPED_TRACE(std::to_string(g[0]) + " " + std::to_string(g[1]) + " " + std::to_string(g[2]));
        TestImage image;
        Page& grey = image.Add(Random(tvx::kGray8, 5, 5, 4));
        Page& rgb = image.Add(Random(tvx::kRgb24, 5, 5, 5));
        // The grey page matters here: any valid call would relabel it, so it shows whether the
        // arguments are checked before the first page is touched.
        const auto greyBefore = Copy(grey), rgbBefore = Copy(rgb);
        Host host;
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        EXPECT_EQ(tvx::InvalidArgument, Library().Filter_GammaCorrection(image.handle(), -1, g[0], g[1], g[2]));
        EXPECT_TRUE(Same(*greyBefore, grey));  // still Gray8
        EXPECT_TRUE(Same(*rgbBefore, rgb));
        // The refusal also comes before the progress starts, so the host hears nothing.
        EXPECT_TRUE(host.calls.empty());
    }
}

// ---- Automatic contrast --------------------------------------------------------

// An Rgb24 page whose channels take random values from their own bands.
std::unique_ptr<Page> Banded(std::int32_t width, std::int32_t height, const int (&low)[3], const int (&high)[3],
                             std::uint32_t seed) {
    auto page = Random(tvx::kRgb24, width, height, seed);
    Lcg rng(seed);
    // Both ends belong to the band: from 40 to 99 there are 99 - 40 + 1 = 60 values to draw from.
    // When low and high are equal, the channel is constant.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)  // blue, green, red
                page->Row(y)[3 * x + c] = static_cast<std::uint8_t>(
                    low[c] + static_cast<int>(rng.Below(static_cast<std::uint32_t>(high[c] - low[c] + 1))));
    // Both ends of every band occur.
    for (int c = 0; c < 3; ++c) {
        // The first pixel takes the low ends and the last pixel the high ends, so the page needs
        // at least two pixels; on a single one the high values would replace the low ones.
        page->Row(0)[c] = static_cast<std::uint8_t>(low[c]);
        page->Row(height - 1)[3 * (width - 1) + c] = static_cast<std::uint8_t>(high[c]);
    }
    return page;
}

// Each channel has its own range, so the bands are chosen per channel. The stretch is left out for
// the whole page only when all three minimums are 0 and some maximum is 255; either condition
// alone is not enough.
TEST(AutoContrastCall, Rgb24ChannelsStretchEachToItsOwnRange) {
    struct Case {
        const char* name;
        int low[3], high[3];  // blue, green, red
        bool unchanged;
    } cases[] = {
        {"three bands", {40, 100, 3}, {99, 180, 250}, false},
        // A constant channel keeps its value while the others stretch.
        {"constant green", {10, 77, 0}, {200, 77, 128}, false},
        // 0..128 everywhere: 128 maps to 255.
        {"0..128", {0, 0, 0}, {128, 128, 128}, false},
        // Every minimum 0 and red reaching 255: left alone.
        {"red full", {0, 0, 0}, {100, 100, 255}, true},
        {"blue full", {0, 0, 0}, {255, 3, 9}, true},
        // A minimum above 0 still stretches, though one maximum is 255.
        {"red full, blue from 1", {1, 0, 0}, {100, 100, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A narrow page and a wide one, with the width doubling as the seed.
        for (std::int32_t width : {7, 300}) {
            TestImage image;
            Page& page = image.Add(Banded(width, 11, c.low, c.high, static_cast<std::uint32_t>(width)));
            // The bands are listed blue first and the tables red first, hence the indices 2, 1, 0.
            const Tables tables =
                c.unchanged
                    ? Tables{tonetest::IdentityModel(), tonetest::IdentityModel(), tonetest::IdentityModel()}
                    : Tables{tonetest::StretchModel(c.low[2], c.high[2]), tonetest::StretchModel(c.low[1], c.high[1]),
                             tonetest::StretchModel(c.low[0], c.high[0])};
            const auto expected = Expected(page, tables);
            ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));
            EXPECT_TRUE(Same(*expected, page)) << width;
            if (std::string(c.name) == "0..128") {
                // The last pixel holds the high ends, so its red byte, at offset 2, was 128 and
                // must now be 255.
                EXPECT_EQ(255, page.Row(10)[3 * (width - 1) + 2]);
            }
        }
    }
}

// The order of the steps shows in the result. Entries 4 and 7 are black and white but unused: if
// they were counted, every range would already be 0..255 and nothing would be stretched. They have
// to go before the ranges are taken.
TEST(AutoContrastCall, PalettesLoseUnusedAndTwinEntriesBeforeTheStretch) {
    TestImage image;
    Page& page = image.Add(Random(tvx::kPalette8, 6, 2, 8, 8));
    // Entries as (blue, green, red); 1, 4 and 7 unused, 5 repeats 2.
    const tvx::ColourEntry table[8] = {{90, 90, 90, 1}, {1, 2, 3, 2},     {20, 200, 60, 3}, {150, 40, 230, 4},
                                       {0, 0, 0, 5},    {20, 200, 60, 6}, {30, 30, 30, 7},  {255, 255, 255, 8}};
    // Only the first eight entries are set. The random ones behind them serve to show that the
    // table beyond the new count is left alone.
    std::copy(table, table + 8, page.colours);
    const std::uint8_t pixels[12] = {0, 2, 3, 5, 6, 0, 3, 3, 5, 2, 6, 6};
    for (int i = 0; i < 12; ++i) page.Row(i / 6)[i % 6] = pixels[i];
    const auto before = Copy(page);

    ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));

    // Survivors 0, 2, 3, 6 in grey order: 6 (grey 30), 0 (90), 3 (109), 2 (137).
    auto grey = [](const tvx::ColourEntry& e) { return tvx::GrayLevel(e); };
    // Checks the assumed order against the library's own grey formula, so that a wrong premise
    // stops the test here and not in the comparisons below.
    ASSERT_LT(grey(table[6]), grey(table[0]));
    ASSERT_LT(grey(table[0]), grey(table[3]));
    ASSERT_LT(grey(table[3]), grey(table[2]));
    const int order[4] = {6, 0, 3, 2};
    std::uint8_t position[8] = {};
    // The new index for each old one. Entry 5 goes where its twin 2 goes; the unused entries keep
    // 0, which no pixel looks up.
    position[6] = 0, position[0] = 1, position[3] = 2, position[2] = 3, position[5] = 3;
    EXPECT_EQ(4u, page.header.clrUsed);
    // Ranges over the survivors only: blue 20..150, green 30..200, red 30..230.
    const Table blue = tonetest::StretchModel(20, 150), green = tonetest::StretchModel(30, 200),
                red = tonetest::StretchModel(30, 230);
    for (int k = 0; k < 4; ++k) {
        const tvx::ColourEntry& was = table[order[k]];
        const tvx::ColourEntry& now = page.colours[k];
        EXPECT_EQ(blue[was.blue], now.blue) << k;
        EXPECT_EQ(green[was.green], now.green) << k;
        EXPECT_EQ(red[was.red], now.red) << k;
        // The reserved byte travels with its entry: the 7 of old entry 6 ends up at place 0. Of
        // the twins the first one survives, so place 3 holds 3 and not 6.
        EXPECT_EQ(was.reserved, now.reserved) << k;
    }
    // Entries from the new count on keep what they held.
    for (int k = 4; k < 256; ++k) EXPECT_EQ(0, std::memcmp(&before->colours[k], &page.colours[k], 4)) << k;
    // The pixels follow their colours: the first row, 0 2 3 5 6 0, becomes 1 3 2 3 0 1.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(position[pixels[i]], page.Row(i / 6)[i % 6]) << i;
}

TEST(AutoContrastCall, Mono1AndGreyPages) {
    {
        // Both indices used: each channel spans its two values.
        TestImage image;
        Page& page = image.Add(Random(tvx::kMono1, 12, 2, 9));
        page.colours[0] = tvx::ColourEntry{10, 20, 30, 7};
        page.colours[1] = tvx::ColourEntry{200, 100, 50, 9};
        // Each byte holds four 0 bits and four 1 bits, so both colours are in use whatever the
        // width.
        std::memset(page.bits, 0x0F, static_cast<std::size_t>(page.imageSize));
        const auto bits = std::vector<std::uint8_t>(page.bits, page.bits + page.imageSize);
        ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));
        EXPECT_EQ(2u, page.header.clrUsed);
        // The four bytes are blue, green, red and reserved. Entry 0 has the minimum of each
        // channel and goes to 0, entry 1 has the maximum and goes to 255, and the reserved bytes
        // stay.
        EXPECT_EQ(0, std::memcmp(&page.colours[0], "\0\0\0\x07", 4));
        EXPECT_EQ(0, std::memcmp(&page.colours[1], "\xFF\xFF\xFF\x09", 4));
        EXPECT_EQ(bits, std::vector<std::uint8_t>(page.bits, page.bits + page.imageSize));
    }
    {
        // Only index 1 occurs: one colour left, every bit 0, the colour kept
        // (a constant channel has nothing to stretch).
        TestImage image;
        Page& page = image.Add(Random(tvx::kMono1, 12, 2, 10));
        page.colours[0] = tvx::ColourEntry{10, 20, 30, 0};
        page.colours[1] = tvx::ColourEntry{200, 100, 50, 0};
        // Two bytes a row cover the 12 pixels, so index 0 occurs nowhere in the picture.
        for (std::int32_t y = 0; y < 2; ++y) page.Row(y)[0] = page.Row(y)[1] = 0xFF;
        ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));
        EXPECT_EQ(1u, page.header.clrUsed);
        // These are 200, 100 and 50: old entry 1 has moved to place 0 unchanged.
        EXPECT_EQ(0, std::memcmp(&page.colours[0], "\xC8\x64\x32\x00", 4));
        // Looks at the whole pixel block, so the bytes behind the 12 pixels must be 0 as well.
        for (std::int32_t i = 0; i < page.imageSize; ++i) ASSERT_EQ(0, page.bits[i]) << i;
    }
    {
        // Grey levels 50..150: the unused levels go, the rest stretch.
        TestImage image;
        Page& page = image.Add(Random(tvx::kGray8, 101, 2, 11));
        // Row 0 runs from 50 up to 150 and row 1 back down, so each level in between occurs.
        for (std::int32_t x = 0; x < 101; ++x)
            page.Row(0)[x] = page.Row(1)[100 - x] = static_cast<std::uint8_t>(50 + x);
        ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));
        EXPECT_EQ(tvx::kPalette8, page.format);
        EXPECT_EQ(101u, page.header.clrUsed);
        const Table stretch = tonetest::StretchModel(50, 150);
        for (std::int32_t x = 0; x < 101; ++x) {
            // Dropping the 50 levels below moves level 50 + x to index x.
            ASSERT_EQ(x, page.Row(0)[x]);
            const tvx::ColourEntry& e = page.colours[x];
            ASSERT_EQ(stretch[50 + x], e.red) << x;
            ASSERT_EQ(e.red, e.green);
            ASSERT_EQ(e.red, e.blue);
        }
        EXPECT_EQ(0, page.colours[0].red);
        EXPECT_EQ(255, page.colours[100].red);
    }
}

// ---- The walk, troubles, progress ---------------------------------------------

TEST(ToneCalls, OnePageOrEveryPageOnce) {
    // The bands stop at 200, so adding 10 twice to page 1 reaches at most 220 and is not clipped.
    // A page handled twice would show.
    const int low[3] = {0, 0, 0}, high[3] = {200, 200, 200};
    TestImage image;
    for (std::uint32_t i = 0; i < 3; ++i) image.Add(Banded(9, 4, low, high, 20 + i));
    std::unique_ptr<Page> before[3] = {Copy(image.page(0)), Copy(image.page(1)), Copy(image.page(2))};
    const Tables plus10{tonetest::OffsetModel(10), tonetest::OffsetModel(10), tonetest::OffsetModel(10)};

    ASSERT_EQ(tvx::kOk, Library().Filter_Brightness(image.handle(), 1, 10));
    EXPECT_TRUE(Same(*before[0], image.page(0)));
    EXPECT_TRUE(Same(*Expected(*before[1], plus10), image.page(1)));
    EXPECT_TRUE(Same(*before[2], image.page(2)));

    // Page 1 already carries the first 10, so the second call has to be measured from its present
    // state. The page number -1 then stands for all pages.
    before[1] = Copy(image.page(1));
    ASSERT_EQ(tvx::kOk, Library().Filter_Brightness(image.handle(), -1, 10));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(*Expected(*before[i], plus10), image.page(i))) << i;

    // A page number past the end and a value that is no image's handle are bad arguments, while an
    // image without pages gives the general failure.
    EXPECT_EQ(tvx::InvalidArgument, Library().Filter_Brightness(image.handle(), 3, 10));
    EXPECT_EQ(tvx::InvalidArgument, Library().Filter_AutoContrast(image.handle() + 4, 0));
    TestImage empty;
    EXPECT_EQ(tvx::Failed, Library().Filter_ColorBalance(empty.handle(), -1, 1, 2, 3));
}

// Puts a troubled page between two good ones. A page that cannot be decoded, or has no pixels at
// all, stops the walk with a failure: the page before keeps its new contrast and the page after is
// not touched. A page with a device context is passed over, and the walk goes on and succeeds.
TEST(ToneCalls, PagesInTrouble) {
    enum Trouble { Missing, NoPixels, InUse };
    for (Trouble trouble : {Missing, NoPixels, InUse}) {
        SCOPED_TRACE(trouble);
        TestImage image;
        image.Add(Random(tvx::kRgb24, 6, 3, 30));
        std::unique_ptr<Page> troubled(new Page());
        if (trouble == Missing) {
            // The page has a shape but no pixels yet, so the filter has to decode it first, and
            // that must fail.
            troubled->SetShape(tvx::kRgb24, 4, 4);
            troubled->sourceIndex = 0;  // in the image's file, which it has not
        } else if (trouble == InUse) {
            troubled = Random(tvx::kRgb24, 6, 3, 31);
            // Any value but null marks the page as in use; no such device context exists.
            troubled->dc = reinterpret_cast<void*>(0x1000);
        }
        image.Add(std::move(troubled));
        image.Add(Random(tvx::kRgb24, 6, 3, 32));
        const std::int32_t later = trouble == Missing ? 1 : 2;  // an undecodable page leaves the list
        // Taken before the filter runs, while all three pages are still in the list, so the last
        // one is at index 2 in each case.
        const auto first = Copy(image.page(0)), last = Copy(image.page(2));
        const auto middle = trouble == InUse ? Copy(image.page(1)) : nullptr;

        const ResultCode result = Library().Filter_Contrast(image.handle(), -1, 50, 50, 50);
        EXPECT_FALSE(Same(*first, image.page(0)));
        if (trouble == InUse) {
            EXPECT_EQ(tvx::kOk, result);
            EXPECT_TRUE(Same(*middle, image.page(1)));
            EXPECT_FALSE(Same(*last, image.page(2)));
            // The made-up device context is taken away before the image and its pages are
            // destroyed.
            image.page(1).dc = nullptr;
        } else {
            EXPECT_EQ(tvx::Failed, result);
            EXPECT_TRUE(Same(*last, image.page(later)));
        }
    }
    // A page with a device context as the only page: skipped, and done.
    TestImage image;
    Page& page = image.Add(Random(tvx::kRgb24, 6, 3, 33));
    page.dc = reinterpret_cast<void*>(0x1000);
    const auto before = Copy(page);
    EXPECT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), 0));
    EXPECT_TRUE(Same(*before, page));
    page.dc = nullptr;
}

// The host refuses in the middle of the second of three pages. The page before is complete, the
// page itself keeps the rows done so far, and the page after is as it was.
TEST(ToneCalls, ProgressPerRowAndCancellationKeepsTheRowsDone) {
    TestImage image;
    for (std::uint32_t i = 0; i < 3; ++i) image.Add(Random(tvx::kRgb24, 70, 4, 40 + i));
    std::unique_ptr<Page> before[3] = {Copy(image.page(0)), Copy(image.page(1)), Copy(image.page(2))};
    const Tables tables{tonetest::OffsetModel(-9), tonetest::OffsetModel(-9), tonetest::OffsetModel(-9)};

    // Start, page 0 (stage start, 4 rows, end), page 1's stage start and
    // two rows: the host refuses after page 1's second row.
    Host host;
    host.refuseAt = 10;
    ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
    EXPECT_EQ(tvx::Cancelled, Library().Filter_Brightness(image.handle(), -1, -9));
    // Ten calls up to the refusal and one more, in phase 4, which reports the cancellation.
    ASSERT_EQ(11u, host.calls.size());
    // The total is a multiple of the page count: 1000000000 / 3 rounds down to 333333333 a page,
    // and three of those make 999999999. The first of four rows reports a quarter of a page,
    // 83333333, and the fourth reports the page in full.
    EXPECT_EQ(std::make_pair(1, 999999999u), host.calls[0]);
    EXPECT_EQ(std::make_pair(2, 333333333u / 4), host.calls[2]);
    EXPECT_EQ(std::make_pair(2, 333333333u), host.calls[5]);
    EXPECT_EQ(4, host.calls.back().first);

    EXPECT_TRUE(Same(*Expected(*before[0], tables), image.page(0)));
    auto partly = Copy(*before[1]);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t i = 0; i < 3 * 70; ++i) {
            // All three channels use the same table here, so the bytes can be run through it
            // without regard to colour.
            std::uint8_t& b = partly->Row(y)[i];
            b = tables.red[b];
        }
    // A row is reported after it has been changed, so the refused second row counts as done.
    EXPECT_TRUE(Same(*partly, image.page(1)));
    EXPECT_TRUE(Same(*before[2], image.page(2)));

    // Refused at the start: nothing changes.
    Host refuse;
    refuse.refuseAt = 1;
    ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &refuse));
    // Page 0 already went through the brightness filter above, so its present state is the one to
    // keep.
    const auto page0 = Copy(image.page(0));
    EXPECT_EQ(tvx::Cancelled, Library().Filter_GammaCorrection(image.handle(), 0, 2.0, 2.0, 2.0));
    EXPECT_TRUE(Same(*page0, image.page(0)));
}

TEST(AutoContrastCall, ProgressStaysWithinThePagesStageAndACancelledStretchKeepsItsRows) {
    // The two formats put the stretch to different work: rows of pixels in one, a palette to
    // compact and recolour in the other.
    for (std::int32_t format : {tvx::kRgb24, tvx::kPalette8}) {
        SCOPED_TRACE(format);
        TestImage image;
        const int low[3] = {20, 30, 40}, high[3] = {120, 130, 140};
        if (format == tvx::kRgb24) {
            image.Add(Banded(8, 5, low, high, 50));
            image.Add(Banded(8, 5, low, high, 51));
        } else {
            image.Add(Random(tvx::kPalette8, 8, 5, 52, 16));
            image.Add(Random(tvx::kPalette8, 8, 5, 53, 16));
        }
        Host host;
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        ASSERT_EQ(tvx::kOk, Library().Filter_AutoContrast(image.handle(), -1));
        // Two pages of 500,000,000 units each; a nested stage starts at its
        // page's start again, so the values rise only within a stage.
        ASSERT_GE(host.calls.size(), 3u);
        EXPECT_EQ(std::make_pair(1, 1000000000u), host.calls.front());
        EXPECT_EQ(std::make_pair(3, 1000000000u), host.calls.back());
        bool halfway = false;
        // Leaves out the first and the last call, which are the start and the finish; everything
        // between them must be in phase 2.
        for (std::size_t i = 1; i + 1 < host.calls.size(); ++i) {
            EXPECT_EQ(2, host.calls[i].first);
            EXPECT_LE(host.calls[i].second, 1000000000u);
            halfway |= host.calls[i].second == 500000000u;
        }
        EXPECT_TRUE(halfway) << "the first page's stage ends at half the total";
    }
    // A refusal at every call in turn. Calls: 1 start; 2 the page's stage;
    // 3 to 9 the scan (stage start, 5 rows, stage end); 10 to 16 the
    // application likewise; 17 the end of the page's stage; 18 finish.
    // Refused from call 11 on, the application keeps the rows it did. A
    // refusal at 16 comes with the application's last step, whose answer
    // it does not heed: the page's stage is then advanced with a call of
    // its own and the call succeeds; one at 17 cancels after all rows.
    const int low[3] = {20, 30, 40}, high[3] = {120, 130, 140};
    // Each round starts from a copy of this page, so that the rounds differ only in the call
    // refused.
    const auto source = Banded(8, 5, low, high, 60);
    // Red comes first here, while the bands above begin with blue; red therefore spans 40 to 140.
    const Tables stretch{tonetest::StretchModel(40, 140), tonetest::StretchModel(30, 130),
                         tonetest::StretchModel(20, 120)};
    const auto full = Expected(*source, stretch);
    for (std::size_t refuseAt = 1; refuseAt <= 18; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        TestImage image;
        Page& page = image.Add(Copy(*source));
        Host host;
        host.refuseAt = refuseAt;
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        const bool succeeds = refuseAt == 16 || refuseAt == 18;
        EXPECT_EQ(succeeds ? tvx::kOk : tvx::Cancelled, Library().Filter_AutoContrast(image.handle(), 0));
        // Call 11 reports the first stretched row, so a refusal at 12 leaves 12 - 10 = 2 rows
        // done. Up to call 10 the result is clamped to 0, and from 15 on all 5 rows are done.
        const std::int32_t rowsDone = std::min(5, std::max(0, static_cast<int>(refuseAt) - 10));
        auto expected = Copy(*source);
        // Eight pixels of three bytes make 24. The rows below keep the source's values.
        for (std::int32_t y = 0; y < rowsDone; ++y) std::memcpy(expected->Row(y), full->Row(y), 24);
        EXPECT_TRUE(Same(*expected, page));
        // The last call tells the outcome: phase 3 after a finish, phase 4 after a cancellation.
        EXPECT_EQ(succeeds ? 3 : 4, host.calls.back().first);
        if (succeeds) {
            // A refusal that has no effect must not shorten or lengthen the sequence either.
            EXPECT_EQ(18u, host.calls.size());
        }
    }
}

}  // namespace
