// Tone adjustments through the exported functions: the named cases on a
// ramp of every level, palette and 1-bit pages, grey pages turned palette
// pages, the refused gammas, progress and cancellation, and the tables the
// library writes to the system debug output for a call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "debug_output_capture.h"
#include "handle_calls.h"
#include "host_callbacks.h"
#include "tone_model.h"
#include "tvx_loader.h"

namespace {

// Built during static initialisation, before the tests run. The first list tries a handle with the
// page fixed at 0 and ignores its second argument; the second list hands its second argument on as
// the page. The amounts are ones the filters accept, such as gamma 2.0 rather than the refused 0,
// so that a refusal comes from the handle or the page.
static const tvxtest::HandleCallRegistration kToneCalls(
    {
        {"TVX_Filter_Brightness", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Brightness)(h, 0, 10); }},
        {"TVX_Filter_Contrast", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Contrast)(h, 0, 10, 10, 10); }},
        {"TVX_Filter_AutoContrast", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_AutoContrast)(h, 0); }},
        {"TVX_Filter_GammaCorrection",
         [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_GammaCorrection)(h, 0, 2.0, 2.0, 2.0); }},
        {"TVX_Filter_ColorBalance", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_ColorBalance)(h, 0, 1, 2, 3); }},
    },
    {
        {"TVX_Filter_Brightness", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Brightness)(v, page, 10); }},
        {"TVX_Filter_Contrast",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Contrast)(v, page, 10, 10, 10); }},
        {"TVX_Filter_AutoContrast", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_AutoContrast)(v, page); }},
        {"TVX_Filter_GammaCorrection",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_GammaCorrection)(v, page, 2.0, 2.0, 2.0); }},
        {"TVX_Filter_ColorBalance",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_ColorBalance)(v, page, 1, 2, 3); }},
    });

// Windows colour values: red in the low byte.
uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return red | green << 8 | blue << 16; }
// These three undo Rgb. The mask keeps each answer within 0..255, which lets Through use it as an
// index into a 256-entry table without a check.
uint32_t RedOf(uint32_t c) { return c & 0xFF; }
uint32_t GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t BlueOf(uint32_t c) { return (c >> 16) & 0xFF; }

// Owns one library image for the length of a test. Copying is deleted because two owners would
// remove the same handle twice.
class Image {
public:
    // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
    // cannot do. A failure here is reported and the test goes on.
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // A page (bits 1, 8 or 24) of the given pixels, row by row.
    int32_t Add(int32_t bits, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        // Position -1 appends. The page starts out filled with the first pixel's colour, so an
        // 8-bit page has that colour in its table before the other pixels bring in theirs.
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, pixels.empty() ? 0 : pixels[0]));
        // The new page is the last one, so its number is the count less one. Pages added later go
        // behind it and leave this number valid.
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        // Pixel i lands at column i % width of row i / width: on a page 64 wide, pixel 65 is (1,
        // 1). With no pixels the loop does not run and the page keeps colour 0.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, static_cast<int32_t>(i) % width,
                                           static_cast<int32_t>(i) / width, pixels[i]));
        return page;
    }
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        // The size is asked of the library each time, so a page that changed its size would give a
        // vector of another length and fail the comparison. A size of zero or less gives an empty
        // vector.
        const int32_t w = TVX(TVX_GetPageWidth)(handle_, page), h = TVX(TVX_GetPageHeight)(handle_, page);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    std::vector<uint32_t> Palette(int32_t page) const {
        std::vector<uint32_t> table(256);
        // Goes in as the room in the table and comes back as the number of entries the page has;
        // the table is then cut to that number.
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, table.data(), &count));
        table.resize(static_cast<size_t>(count));
        return table;
    }
    // Whether the page is still labelled grey: a grey page counts as grey
    // whatever its colour table holds, a palette page by its entries in
    // use. The probe paints entry 0 red.
    bool LabelledGrey(int32_t page) const {
        // This overwrites entry 0 for good, so the page's colours must be read before the probe
        // and not after it.
        EXPECT_EQ(0, TVX(TVX_SetPaletteItem)(handle_, page, 0, Rgb(255, 0, 0)));
        return TVX(TVX_IsImageGrayscale)(handle_, page) == 1;
    }

private:
    TVX_IMAGE handle_;
};

// Pixel x of a 256 x 1 page: grey level x.
std::vector<uint32_t> LevelRamp() {
    // All three channels hold x, so after a filter pixel x shows entry x of the red, green and
    // blue tables together, and one row of 256 pixels covers the tables completely.
    std::vector<uint32_t> ramp;
    for (uint32_t x = 0; x < 256; ++x) ramp.push_back(Rgb(x, x, x));
    return ramp;
}

// Each channel of each colour through its table.
std::vector<uint32_t> Through(const std::vector<uint32_t>& colours, const tonetest::Tables& t) {
    // Order and length are kept, so this works on pixels and on palette entries alike. Nesting two
    // calls models two filters in a row, the inner one applied first.
    std::vector<uint32_t> out;
    for (uint32_t c : colours) out.push_back(Rgb(t.red[RedOf(c)], t.green[GreenOf(c)], t.blue[BlueOf(c)]));
    return out;
}

// Filters change a page in place, so each case gets a new image with a new ramp. Amounts beyond
// 255 are expected to act as the limit: brightness 300 is compared with an offset of 255.
TEST(ToneFilters, TheNamedCasesOnEveryLevel) {
    using namespace tonetest;
    struct Case {
        const char* name;
        std::function<TVX_RESULT(TVX_IMAGE)> run;
        // The expected result for red, green and blue in that order, worked out by the models
        // without calling the library.
        Tables tables;
    } cases[] = {
        // Red: 0..127 to 0, 128..255 to 255. Green: all 128. Blue turned over,
        // 0 to 255 and 255 to 1.
        {"contrast 127, -128, -255",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Contrast)(h, 0, 127, -128, -255); },
         {ContrastModel(127), ContrastModel(-128), ContrastModel(-255)}},
        {"brightness 300",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Brightness)(h, 0, 300); },
         {OffsetModel(255), OffsetModel(255), OffsetModel(255)}},
        {"brightness -300",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Brightness)(h, 0, -300); },
         {OffsetModel(-255), OffsetModel(-255), OffsetModel(-255)}},
        {"contrast -300 acts as -255",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_Contrast)(h, 0, -300, 0, 0); },
         {ContrastModel(-255), IdentityModel(), IdentityModel()}},
        {"gamma 2.2, 1, 0.5",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_GammaCorrection)(h, 0, 2.2, 1.0, 0.5); },
         {GammaModel(2.2), IdentityModel(), GammaModel(0.5)}},
        {"balance 30, 0, -30",
         [](TVX_IMAGE h) { return TVX(TVX_Filter_ColorBalance)(h, 0, 30, 0, -30); },
         {OffsetModel(30), IdentityModel(), OffsetModel(-30)}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, which would otherwise give just the line
        // shared by all cases.
        SCOPED_TRACE(c.name);
        Image image;
        image.Add(24, 256, 1, LevelRamp());
        ASSERT_EQ(0, c.run(image.handle()));
        EXPECT_EQ(Through(LevelRamp(), c.tables), image.Pixels(0));
    }
    // The named values themselves.
    Image image;
    // Most of the values below are written out as numbers, so a mistake that the model and the
    // library had in common would still show.
    image.Add(24, 256, 1, LevelRamp());
    ASSERT_EQ(0, TVX(TVX_Filter_Contrast)(image.handle(), 0, 127, -128, -255));
    const std::vector<uint32_t> after = image.Pixels(0);
    EXPECT_EQ(Rgb(0, 128, 255), after[0]);
    // Level 127 is the last one that red contrast 127 sends to 0; level 128, checked next, is the
    // first sent to 255.
    EXPECT_EQ(Rgb(0, 128, tonetest::ContrastModel(-255)[127]), after[127]);
    EXPECT_EQ(255u, RedOf(after[128]));
    // Blue is not a plain mirror image. Both ends fit 256 - v held at 255: level 0 would give 256
    // and becomes 255, while level 255 gives 1.
    EXPECT_EQ(Rgb(255, 128, 1), after[255]);
}

// The stretch is decided for the page as a whole: one channel that already runs from 0 to 255
// keeps the others from being stretched too.
TEST(ToneFilters, AutoContrastStretchesEachChannelUnlessOneAlreadySpansTheRange) {
    // Red over 0..255, green and blue over 0..100: left as it is.
    std::vector<uint32_t> full;
    // The integer division takes green from 0 up to 255 * 100 / 255 = 100 and blue from 100 down
    // to 0. Both would have room to stretch if red did not span the range.
    for (uint32_t x = 0; x < 256; ++x) full.push_back(Rgb(x, x * 100 / 255, (255 - x) * 100 / 255));
    Image image;
    image.Add(24, 64, 4, full);
    ASSERT_EQ(0, TVX(TVX_Filter_AutoContrast)(image.handle(), 0));
    EXPECT_EQ(full, image.Pixels(0));

    // Every channel over 0..128: doubled, and 128 becomes 255.
    std::vector<uint32_t> half;
    // 5 and 129 have no common factor, so x * 5 % 129 takes each value from 0 to 128 once, in
    // mixed order: x = 26 gives 1. Every channel thus has the same range, reached at different
    // pixels.
    for (uint32_t x = 0; x <= 128; ++x) half.push_back(Rgb(x, 128 - x, x * 5 % 129));
    const int32_t page = image.Add(24, 129, 1, half);
    ASSERT_EQ(0, TVX(TVX_Filter_AutoContrast)(image.handle(), page));
    const std::vector<uint32_t> stretched = image.Pixels(page);
    const tonetest::Table ramp = tonetest::StretchModel(0, 128);
    EXPECT_EQ(Through(half, {ramp, ramp, ramp}), stretched);
    // Doubling would make 256 of level 128, which a byte cannot hold, so the top is 255, while
    // level 64 below gives exactly 128.
    EXPECT_EQ(255u, RedOf(stretched[128]));
    EXPECT_EQ(128u, RedOf(stretched[64]));
}

TEST(ToneFilters, PaletteAndOneBitPagesChangeTheirTablesOnly) {
    // A palette of six entries in use: 1 no longer used by any pixel, 4
    // repeating 2.
    const std::vector<uint32_t> table = {Rgb(90, 90, 90),   Rgb(1, 2, 3), Rgb(60, 200, 20),
                                         Rgb(230, 40, 150), Rgb(7, 7, 7), Rgb(30, 30, 30)};
    Image image;
    // Six different colours, written in order, take entries 0 to 5, so pixel i uses entry i. The
    // next two steps rely on this.
    image.Add(8, 6, 1, table);
    // Pixel 1 goes back to entry 0's colour, which leaves entry 1 in the table with no pixel using
    // it.
    ASSERT_EQ(0, TVX(TVX_SetPixel)(image.handle(), 0, 1, 0, table[0]));
    // Pixel 4 still refers to entry 4 but now shows the colour of entry 2, so two entries hold one
    // colour.
    ASSERT_EQ(0, TVX(TVX_SetPaletteItem)(image.handle(), 0, 4, table[2]));
    const std::vector<uint32_t> pixels = {table[0], table[0], table[2], table[3], table[2], table[5]};
    // Fatal, because the expectations that follow all start from this layout.
    ASSERT_EQ(pixels, image.Pixels(0));

    // Balance: every entry in use changes, and what the pixels show with it.
    ASSERT_EQ(0, TVX(TVX_Filter_ColorBalance)(image.handle(), 0, 10, -10, 100));
    const tonetest::Tables balance{tonetest::OffsetModel(10), tonetest::OffsetModel(-10), tonetest::OffsetModel(100)};
    EXPECT_EQ(Through(pixels, balance), image.Pixels(0));

    // Automatic contrast keeps the four colours the pixels use, in grey
    // order, and stretches them: blue 120..250, green 20..190, red 40..240.
    ASSERT_EQ(0, TVX(TVX_Filter_AutoContrast)(image.handle(), 0));
    // After the balance these are (40, 20, 130), (100, 80, 190), (240, 30, 250) and (70, 190,
    // 120), from dark to light. The unused entry 1 is (11, 0, 103) by now and would have widened
    // all three ranges had it counted.
    const std::vector<uint32_t> used = Through({table[5], table[0], table[3], table[2]}, balance);
    const tonetest::Tables stretch{tonetest::StretchModel(40, 240), tonetest::StretchModel(20, 190),
                                   tonetest::StretchModel(120, 250)};
    const std::vector<uint32_t> palette = image.Palette(0);
    // Without four entries the range taken from the palette below would run past its end.
    ASSERT_GE(palette.size(), 4u);
    EXPECT_EQ(Through(used, stretch), std::vector<uint32_t>(palette.begin(), palette.begin() + 4));
    // The entries were put in a new order, so the pixels must have been renumbered with them to go
    // on showing the right colours.
    EXPECT_EQ(Through(Through(pixels, balance), stretch), image.Pixels(0));

    // A 1-bit page: its two colours change, its pixels stay.
    const std::vector<uint32_t> bw = {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(0, 0, 0)};
    const int32_t mono = image.Add(1, 4, 1, bw);
    // Contrast -128 sends every level to 128, 0 leaves green alone and -255 turns blue over. Black
    // therefore becomes (128, 0, 255) and white (128, 255, 1).
    ASSERT_EQ(0, TVX(TVX_Filter_Contrast)(image.handle(), mono, -128, 0, -255));
    const std::vector<uint32_t> shown = image.Pixels(mono);
    EXPECT_EQ(Rgb(128, 0, 255), shown[0]);
    EXPECT_EQ(Rgb(128, 255, 1), shown[1]);
    EXPECT_EQ(shown[1], shown[2]);
    EXPECT_EQ(shown[0], shown[3]);
}

// Even neutral amounts, such as brightness 0 or gamma 1.0, must turn a grey page into a palette
// page. A refused gamma must leave the page grey, so the check has to come before the conversion.
TEST(ToneFilters, GreyPagesBecomePalettePagesAndRefusedGammasChangeNothing) {
    const std::vector<uint32_t> colours = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(40, 80, 120)};
    const std::function<TVX_RESULT(TVX_IMAGE)> calls[] = {
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Contrast)(h, 0, 0, 0, 0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Brightness)(h, 0, 0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_Brightness)(h, 0, 20); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_AutoContrast)(h, 0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_GammaCorrection)(h, 0, 1.0, 1.0, 1.0); },
        [](TVX_IMAGE h) { return TVX(TVX_Filter_ColorBalance)(h, 0, 0, 0, 0); },
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        SCOPED_TRACE(i);
        // A new page for every call: the filter and the probe both change it, and a page already
        // converted would prove nothing about the next call.
        Image image;
        image.Add(24, 4, 1, colours);
        ASSERT_EQ(0, TVX(TVX_ToGrayscale)(image.handle(), 0));
        ASSERT_EQ(0, calls[i](image.handle()));
        EXPECT_FALSE(image.LabelledGrey(0));
    }
    // The probe tells a grey page from a palette page.
    Image grey;
    grey.Add(24, 4, 1, colours);
    ASSERT_EQ(0, TVX(TVX_ToGrayscale)(grey.handle(), 0));
    const std::vector<uint32_t> levels = grey.Pixels(0);
    // NaN compares false with every number, so a test for gamma <= 0 alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bad value sits in red, green and blue in turn, so one wrong channel is enough for a
    // refusal. The second call asks for all pages with -1 and is refused just the same.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Filter_GammaCorrection)(grey.handle(), 0, 0.0, 1.0, 1.0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Filter_GammaCorrection)(grey.handle(), -1, 1.0, -1.0, 1.0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Filter_GammaCorrection)(grey.handle(), 0, 1.0, 1.0, nan));
    // The pixels are compared first because the probe in the next line paints over entry 0.
    EXPECT_EQ(levels, grey.Pixels(0));
    EXPECT_TRUE(grey.LabelledGrey(0));
}

TEST(ToneFilters, ProgressPerRowAndCancellationKeepsTheRowsDone) {
    Image image;
    // Three columns and four rows: each finished row is a quarter of a page's progress.
    const std::vector<uint32_t> pixels(3 * 4, Rgb(100, 150, 200));
    for (int i = 0; i < 3; ++i) image.Add(24, 3, 4, pixels);

    tvxtest::ProgressRecorder host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&host)));
    ASSERT_EQ(0, TVX(TVX_Filter_Brightness)(image.handle(), 1, 10));
    // The value counts in billionths, so one row of four adds 250,000,000. Kind 2 comes at 0,
    // after each of the four rows and once more at the end; kinds 1 and 3 open and close the call.
    const std::vector<std::pair<int32_t, uint32_t>> onePage = {{1, 1000000000u}, {2, 0u},         {2, 250000000u},
                                                               {2, 500000000u},  {2, 750000000u}, {2, 1000000000u},
                                                               {2, 1000000000u}, {3, 1000000000u}};
    EXPECT_EQ(onePage, host.calls);
    EXPECT_EQ(pixels, image.Pixels(0));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(110, 160, 210)), image.Pixels(1));

    // Every page once: the second is now 10 up again.
    host.calls.clear();
    ASSERT_EQ(0, TVX(TVX_Filter_Brightness)(image.handle(), -1, 10));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(110, 160, 210)), image.Pixels(0));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(120, 170, 220)), image.Pixels(1));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(110, 160, 210)), image.Pixels(2));
    // The end falls one short of 1,000,000,000, which fits three equal shares of 333,333,333, a
    // third rounded down.
    EXPECT_EQ(std::make_pair(3, 999999999u), host.calls.back());

    // Refused after the second row of the second page: start, page 0
    // (stage start, 4 rows, end), page 1's stage start, two rows.
    tvxtest::ProgressRecorder cancel;
    // Calls count from 0: the start is 0, page 0 takes 1 to 6, page 1 opens with 7, and its first
    // two rows report as 8 and 9.
    cancel.cancelAt = 9;
    ASSERT_EQ(0,
              TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&cancel)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_Filter_ColorBalance)(image.handle(), -1, -10, -10, -10));
    // A cancelled run ends with a call of kind 4, where a completed one ends with kind 3.
    EXPECT_EQ(4, cancel.calls.back().first);
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(100, 150, 200)), image.Pixels(0));
    std::vector<uint32_t> partly(12, Rgb(120, 170, 220));
    // Two rows of three pixels. The row whose report was refused is already written and stays
    // changed.
    for (int i = 0; i < 6; ++i) partly[static_cast<size_t>(i)] = Rgb(110, 160, 210);
    EXPECT_EQ(partly, image.Pixels(1));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(110, 160, 210)), image.Pixels(2));

    // Refused at the start: nothing changes.
    tvxtest::ProgressRecorder refuse;
    // Call 0 is the opening one, made before any page is touched.
    refuse.cancelAt = 0;
    ASSERT_EQ(0,
              TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&refuse)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_Filter_AutoContrast)(image.handle(), -1));
    EXPECT_EQ(std::vector<uint32_t>(12, Rgb(100, 150, 200)), image.Pixels(0));
}

// ---- The dump to the debug output ----------------------------------------------

std::vector<std::string> DumpOf(const tonetest::Tables& t) {
    // The heading is an element of its own, so the result has 257 strings, each with its newline,
    // to match a capture string by string.
    std::vector<std::string> lines = {"src  R  G  B\n"};
    for (int i = 0; i < 256; ++i) {
        // The longest line, "ff: ff ff ff" with its newline and the closing zero, takes 14 bytes.
        char line[32];
        std::snprintf(line, sizeof line, "%.2x: %.2x %.2x %.2x\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(t.red[i]), static_cast<unsigned>(t.green[i]),
                      static_cast<unsigned>(t.blue[i]));
        lines.push_back(line);
    }
    return lines;
}

TEST(ToneDebugOutput, EachApplicationWritesItsTablesOneLineAtATime) {
    Image image;
    image.Add(24, 5, 2, std::vector<uint32_t>(10, Rgb(10, 20, 30)));
    image.Add(8, 3, 1, {Rgb(1, 2, 3), Rgb(200, 100, 50), Rgb(1, 2, 3)});

    // One page: the heading and 256 lines, each its own call (on Windows).
    std::vector<std::string> written;
    {
        tvxtest::DebugOutputCapture capture;
        // The offset of -300 has to appear in the dump as the table for -255: what is written is
        // the table applied, not the amount asked for.
        ASSERT_EQ(0, TVX(TVX_Filter_ColorBalance)(image.handle(), 0, 5, -300, 17));
        written = capture.Stop();
    }
    EXPECT_EQ(DumpOf({tonetest::OffsetModel(5), tonetest::OffsetModel(-255), tonetest::OffsetModel(17)}), written);

    // Every application writes, palette pages too; a call that applies
    // nothing writes nothing.
    {
        tvxtest::DebugOutputCapture capture;
        // Page -1 covers both pages, so the same tables are written twice. The neutral contrast
        // after it has nothing to apply and must add no line.
        ASSERT_EQ(0, TVX(TVX_Filter_GammaCorrection)(image.handle(), -1, 1.5, 1.5, 1.5));
        ASSERT_EQ(0, TVX(TVX_Filter_Contrast)(image.handle(), -1, 0, 0, 0));
        written = capture.Stop();
    }
    const tonetest::Table gamma = tonetest::GammaModel(1.5);
    std::vector<std::string> twice = DumpOf({gamma, gamma, gamma});
    // A copy is needed because a vector must not insert a range of its own elements: growing it
    // may move them while they are being read.
    const std::vector<std::string> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, written);

#ifndef _WIN32
    // Without TVX_DEBUG_OUTPUT the Linux build writes nothing.
    {
        tvxtest::DebugOutputCapture capture(false);
        // These amounts are not neutral, so there are tables to write and an empty capture comes
        // from the setting alone.
        ASSERT_EQ(0, TVX(TVX_Filter_ColorBalance)(image.handle(), -1, 1, 1, 1));
        written = capture.Stop();
    }
    EXPECT_TRUE(written.empty());
#endif
}

}  // namespace
