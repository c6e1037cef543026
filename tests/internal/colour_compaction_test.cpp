// Dropping unused colour-table entries from Mono1 and Palette8 pages.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "colour/gray_level.h"
#include "colour/compact/colour_compaction.h"
#include "geometry/geometry_kernels.h"

namespace {

using geomtest::GoOn;
using geomtest::PixelAt;
using geomtest::SetPixelAt;
using tvx::ColourEntry;
using tvx::Page;

// Records every progress call; answers 0 at call number `refuseAt` (0-based).
struct Recorder {
    // Calls in the order they were made, as phase and value. The refused call is here too, since
    // it is stored before the answer is chosen.
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    // With -1 nothing is refused: the comparison is made after the call is stored, so the number
    // compared is 0 or more.
    int refuseAt = -1;
    // Static so that it can be handed over as a plain function pointer; the recorder itself comes
    // back through the context argument, which must therefore be the Recorder's address.
    static std::int32_t TVX_STDCALL Call(std::int32_t phase, std::uint32_t value, void* context) {
        auto* self = static_cast<Recorder*>(context);
        self->calls.emplace_back(phase, value);
        return static_cast<int>(self->calls.size()) - 1 == self->refuseAt ? 0 : 1;
    }
};
using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;

std::unique_ptr<Page> BlankPage(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t used) {
    std::unique_ptr<Page> page(new Page());
    // The shape has to be set before the allocation, which takes the size of the pixel buffer from
    // it.
    page->SetShape(format, width, height);
    EXPECT_EQ(tvx::kOk, tvx::AllocatePixels(*page));
    // Entry i is grey 255 - i; the reserved byte tells entries apart.
    for (int i = 0; i < 256; ++i) {
        // Grey falls as the index rises: entry 0 is 255 and entry 15 is 240. A table sorted by
        // ascending grey therefore comes out in reverse index order, which the expected values
        // below rely on.
        const auto level = static_cast<std::uint8_t>(255 - i);
        page->colours[i] = ColourEntry{level, level, level, static_cast<std::uint8_t>(i)};
    }
    // All 256 entries are filled whatever the count, so a test can tell whether entries from the
    // count on were touched.
    page->header.clrUsed = used;
    return page;
}

// ---- Mono1 ---------------------------------------------------------------

TEST(CompactMono1Colors, KeepsOneColourWhenOnlyOneIndexOccurs) {
    struct Case {
        const char* name;
        bool ones;  // the pixels are all index 1, else all index 0
    };
    for (const Case& c : {Case{"zeros", false}, Case{"ones", true}}) {
        SCOPED_TRACE(c.name);
        auto page = BlankPage(tvx::kMono1, 13, 4, 2);
        // Bits beyond the width and fill bytes hold the other index: they
        // are not pixels and must not count.
        for (std::int32_t y = 0; y < 4; ++y) {
            // A row of 13 pixels takes one whole byte and five bits of the next. Setting 4 bytes
            // also covers the three spare bits and the two fill bytes; the loop below then
            // overwrites just the 13 pixels.
            std::memset(page->Row(y), c.ones ? 0 : 0xFF, 4);
            for (std::int32_t x = 0; x < 13; ++x) SetPixelAt(*page, x, y, c.ones ? 1 : 0);
        }
        std::vector<std::uint8_t> before(page->bits, page->bits + page->imageSize);
        // Copied before the call, because keeping index 1 moves its colour into entry 0 and so
        // overwrites the table being compared.
        const ColourEntry first = page->colours[0], second = page->colours[1];
        ASSERT_EQ(tvx::kOk, tvx::CompactMono1Colors(*page, &GoOn, nullptr));
        EXPECT_EQ(1u, page->header.clrUsed);
        if (c.ones) {
            EXPECT_EQ(0, std::memcmp(&second, &page->colours[0], 4));
            // With index 1 as the survivor its pixels are renumbered to 0. The whole buffer is
            // expected to be zero, so spare bits and fill bytes are covered as well.
            for (std::int32_t i = 0; i < page->imageSize; ++i) ASSERT_EQ(0, page->bits[i]) << "byte " << i;
        } else {
            EXPECT_EQ(0, std::memcmp(&first, &page->colours[0], 4));
            // When index 0 survives nothing needs renumbering, and the buffer stays as it was,
            // down to the stray 1 bits outside the width.
            EXPECT_EQ(0, std::memcmp(before.data(), page->bits, before.size()));
        }
    }
}

TEST(CompactMono1Colors, StopsScanningAtTheEndOfTheRowWhereBothIndicesAppear) {
    auto page = BlankPage(tvx::kMono1, 20, 8, 2);
    // Pixel 19 is the last of its row and sits in the third byte, of which the width uses four
    // bits. A scan that looked at whole bytes alone would miss it and take the page for one
    // colour.
    SetPixelAt(*page, 19, 2, 1);
    Recorder recorder;
    // The total of 16 is twice the 8 rows. After the early end at row 2 the progress jumps to 8,
    // the end of the first half, and then to 16, so the host still sees it arrive at the total.
    ASSERT_EQ(tvx::kOk, tvx::CompactMono1Colors(*page, &Recorder::Call, &recorder));
    // Rows 0 and 1 are reported; row 2 ends the scan without a call of its own.
    EXPECT_EQ((Calls{{1, 16}, {2, 1}, {2, 2}, {2, 8}, {2, 16}, {3, 16}}), recorder.calls);
    EXPECT_EQ(2u, page->header.clrUsed);
}

TEST(CompactMono1Colors, DoesNothingWithoutTwoColoursOrOnOtherFormats) {
    // The first page has the right format but one colour, the second has two colours but the wrong
    // format, so each condition is tested alone. Elements of the list are const pointers, which
    // still give a writable page.
    for (auto& page : {BlankPage(tvx::kMono1, 8, 2, 1), BlankPage(tvx::kGray8, 8, 2, 2)}) {
        Recorder recorder;
        ASSERT_EQ(tvx::kOk, tvx::CompactMono1Colors(*page, &Recorder::Call, &recorder));
        // Not even the opening call with the total is made: the page is turned away before any
        // progress is reported.
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_NE(0u, page->header.clrUsed);
    }
}

TEST(CompactMono1Colors, CancelledDuringTheScanLeavesThePageUnchanged) {
    auto page = BlankPage(tvx::kMono1, 8, 3, 2);
    // With index 1 alone on the page, an uncancelled run would set these bytes to 0 and the count
    // to 1. Both checks at the end would notice a change made before the cancellation.
    for (std::int32_t y = 0; y < 3; ++y) page->Row(y)[0] = 0xFF;  // only index 1
    Recorder recorder;
    recorder.refuseAt = 1;  // the report of row 0
    EXPECT_EQ(tvx::Cancelled, tvx::CompactMono1Colors(*page, &Recorder::Call, &recorder));
    EXPECT_EQ(2u, page->header.clrUsed);
    EXPECT_EQ(0xFF, page->Row(2)[0]);
}

// ---- Palette8 ------------------------------------------------------------

TEST(CompactPaletteColors, ThreeOfSixteenEntriesSurviveInGreyOrder) {
    auto page = BlankPage(tvx::kPalette8, 5, 2, 16);
    // The fields are blue, green, red and reserved, in that order. The reserved values 7, 8 and 9
    // differ from the entry numbers, so they show which entry was moved.
    page->colours[3] = ColourEntry{200, 200, 200, 7};  // light
    page->colours[9] = ColourEntry{10, 10, 10, 8};     // dark
    // Its grey level is 601 x 128 >> 10 = 75, which places it between the dark entry at 10 and the
    // light one at 200.
    page->colours[12] = ColourEntry{0, 128, 0, 9};     // middle green
    const std::uint8_t pixels[2][5] = {{3, 9, 12, 3, 3}, {12, 12, 9, 3, 9}};
    for (std::int32_t y = 0; y < 2; ++y) std::memcpy(page->Row(y), pixels[y], 5);
    ColourEntry before[256];
    std::memcpy(before, page->colours, sizeof before);

    // The flag is false, yet the table ends up sorted: it matters for a table whose entries all
    // stay, while here 13 of the 16 are dropped.
    ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, false, &GoOn, nullptr));
    ASSERT_EQ(3u, page->header.clrUsed);
    EXPECT_EQ(0, std::memcmp(&before[9], &page->colours[0], 4));   // grey 10
    EXPECT_EQ(0, std::memcmp(&before[12], &page->colours[1], 4));  // grey 75
    EXPECT_EQ(0, std::memcmp(&before[3], &page->colours[2], 4));   // grey 200
    // Sorting puts entry 9 at 0, entry 12 at 1 and entry 3 at 2, so the first row 3, 9, 12, 3, 3
    // turns into 2, 0, 1, 2, 2.
    const std::uint8_t renumbered[2][5] = {{2, 0, 1, 2, 2}, {1, 1, 0, 2, 0}};
    for (std::int32_t y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(renumbered[y], page->Row(y), 5)) << "row " << y;
    // Entries from the new count on keep what they held.
    EXPECT_EQ(0, std::memcmp(&before[3], &page->colours[3], sizeof(ColourEntry) * 253));
}

TEST(CompactPaletteColors, OccurringEntriesOfEqualColourBecomeOne) {
    auto page = BlankPage(tvx::kPalette8, 4, 1, 4);
    // Blue 50, green 60 and red 70 give 306 x 70 + 601 x 60 + 117 x 50 = 63330, and 63330 >> 10 =
    // 61.
    page->colours[1] = ColourEntry{50, 60, 70, 1};   // grey 61
    page->colours[3] = ColourEntry{50, 60, 70, 99};  // the same colour; reserved bytes are not compared
    const std::uint8_t pixels[4] = {0, 1, 2, 3};
    std::memcpy(page->Row(0), pixels, 4);
    const ColourEntry e0 = page->colours[0], e1 = page->colours[1], e2 = page->colours[2];
    ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, false, &GoOn, nullptr));
    // All four entries occur in the pixels, but two show the same colour. Merging them shortens
    // the table to 3, and that makes it sorted even with the flag false.
    ASSERT_EQ(3u, page->header.clrUsed);
    // Ascending grey: e1 (61), e2 (253), e0 (255); entry 3 follows its twin e1.
    EXPECT_EQ(0, std::memcmp(&e1, &page->colours[0], 4));
    EXPECT_EQ(0, std::memcmp(&e2, &page->colours[1], 4));
    EXPECT_EQ(0, std::memcmp(&e0, &page->colours[2], 4));
    const std::uint8_t merged[4] = {2, 0, 1, 0};
    EXPECT_EQ(0, std::memcmp(merged, page->Row(0), 4));
}

TEST(CompactPaletteColors, EqualGreyLevelsFollowTheSelectionSortOrder) {
    // A and B share a grey level, C is darker. The selection sort swaps C to
    // the front, which puts A behind B: not the order a stable sort gives.
    auto page = BlankPage(tvx::kPalette8, 3, 1, 3);
    // Red 100 gives 30600 >> 10 = 29, while green 48 with red 4 gives 30072 >> 10, also 29. The
    // colours differ, so they are not merged, but their order depends on the sort alone.
    page->colours[0] = ColourEntry{0, 0, 100, 0};  // A: grey 29
    page->colours[1] = ColourEntry{0, 48, 4, 1};   // B: grey 29
    page->colours[2] = ColourEntry{0, 0, 10, 2};   // C: grey 2
    ASSERT_EQ(tvx::GrayLevel(page->colours[0]), tvx::GrayLevel(page->colours[1]));
    const std::uint8_t pixels[3] = {0, 1, 2};
    std::memcpy(page->Row(0), pixels, 3);
    const ColourEntry a = page->colours[0], b = page->colours[1], c = page->colours[2];
    // The flag must be true here: all three entries occur and nothing is dropped, so with false
    // the table would keep its order and the sort would not show.
    ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, true, &GoOn, nullptr));
    ASSERT_EQ(3u, page->header.clrUsed);
    EXPECT_EQ(0, std::memcmp(&c, &page->colours[0], 4));
    EXPECT_EQ(0, std::memcmp(&b, &page->colours[1], 4));
    EXPECT_EQ(0, std::memcmp(&a, &page->colours[2], 4));
    const std::uint8_t renumbered[3] = {2, 1, 0};
    EXPECT_EQ(0, std::memcmp(renumbered, page->Row(0), 3));
}

TEST(CompactPaletteColors, AFullyUsedTableIsOnlyReorderedWhenAsked) {
    for (bool reorder : {false, true}) {
        auto page = BlankPage(tvx::kPalette8, 4, 1, 4);
        const std::uint8_t pixels[4] = {0, 1, 2, 3};
        std::memcpy(page->Row(0), pixels, 4);
        ColourEntry before[4];
        std::memcpy(before, page->colours, sizeof before);
        ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, reorder, &GoOn, nullptr));
        EXPECT_EQ(4u, page->header.clrUsed);
        for (int i = 0; i < 4; ++i) {
            // The greys 255, 254, 253 and 252 sort into reverse order. Reversal undoes itself, so
            // 3 - i is both the entry now found at i and the new value of a pixel that was i.
            const int from = reorder ? 3 - i : i;
            EXPECT_EQ(0, std::memcmp(&before[from], &page->colours[i], 4)) << "reorder " << reorder << " entry " << i;
            EXPECT_EQ(reorder ? 3 - i : i, page->Row(0)[i]);
        }
    }
}

TEST(CompactPaletteColors, TheScanEndsOnceEveryEntryWasSeen) {
    auto page = BlankPage(tvx::kPalette8, 4, 6, 3);
    // Row 0 shows entries 0 and 1 and row 1 adds entry 2, so after two of the six rows there is
    // nothing left to find.
    const std::uint8_t first[4] = {0, 0, 1, 0}, second[4] = {2, 1, 0, 0};
    std::memcpy(page->Row(0), first, 4);
    std::memcpy(page->Row(1), second, 4);
    for (std::int32_t y = 2; y < 6; ++y) std::memset(page->Row(y), 77, 4);  // never scanned
    Recorder recorder;
    ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, false, &Recorder::Call, &recorder));
    // Row 0 is reported, row 1 ends the scan without a call. Since no entry is dropped and no
    // reordering was asked for, the progress goes straight to the total of 12.
    EXPECT_EQ((Calls{{1, 12}, {2, 1}, {2, 12}, {3, 12}}), recorder.calls);
    EXPECT_EQ(3u, page->header.clrUsed);
    EXPECT_EQ(77, page->Row(5)[0]);
}

TEST(CompactPaletteColors, ValuesBeyondTheColourCountKeepTheirValue) {
    auto page = BlankPage(tvx::kPalette8, 4, 1, 4);
    // The value 200 lies beyond the four colours in use. It must neither be counted as a colour
    // that occurs nor be renumbered.
    const std::uint8_t pixels[4] = {3, 200, 1, 200};
    std::memcpy(page->Row(0), pixels, 4);
    const ColourEntry at200 = page->colours[200];
    ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, false, &GoOn, nullptr));
    ASSERT_EQ(2u, page->header.clrUsed);
    // Entries 3 (grey 252) and 1 (grey 254) become 0 and 1; 200 names no entry.
    const std::uint8_t expected[4] = {0, 200, 1, 200};
    EXPECT_EQ(0, std::memcmp(expected, page->Row(0), 4));
    EXPECT_EQ(0, std::memcmp(&at200, &page->colours[200], 4));
}

TEST(CompactPaletteColors, DoesNothingWithoutTwoColoursOrOnOtherFormats) {
    // The grey page has 256 colours and the reorder flag is set, so its format is the one thing
    // that keeps it from being processed.
    for (auto& page : {BlankPage(tvx::kPalette8, 8, 2, 1), BlankPage(tvx::kGray8, 8, 2, 256)}) {
        Recorder recorder;
        ASSERT_EQ(tvx::kOk, tvx::CompactPaletteColors(*page, true, &Recorder::Call, &recorder));
        EXPECT_TRUE(recorder.calls.empty());
    }
}

// ---- As the crops use them ----------------------------------------------

TEST(CropCompaction, AMono1RectangleOfOneIndexKeepsOneColour) {
    auto source = BlankPage(tvx::kMono1, 16, 4, 2);
    // The leftmost pixel is the highest bit, so 0x0F sets pixels 4 to 7 and leaves 0 to 3 clear.
    for (std::int32_t y = 0; y < 4; ++y) source->Row(y)[0] = 0x0F;  // pixels 4..7 are index 1
    const ColourEntry second = source->colours[1];
    Page ones, zeros;
    // The rectangle is x, y, width, height. It takes columns 4 to 7, where index 1 alone occurs,
    // although the source uses both.
    ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(tvx::kMono1)](*source, ones, {4, 0, 4, 4}, &GoOn, nullptr));
    EXPECT_EQ(1u, ones.header.clrUsed);
    EXPECT_EQ(0, std::memcmp(&second, &ones.colours[0], 4));
    // The pixels were index 1 in the source; in the crop they read 0 because the surviving colour
    // has moved to entry 0.
    for (std::int32_t y = 0; y < 4; ++y) EXPECT_EQ(0, ones.Row(y)[0]);
    // Columns 8 to 15 of rows 1 to 3 hold index 0 alone, so the crop keeps the first colour and
    // drops the second.
    ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(tvx::kMono1)](*source, zeros, {8, 1, 8, 3}, &GoOn, nullptr));
    EXPECT_EQ(1u, zeros.header.clrUsed);
    EXPECT_EQ(0, std::memcmp(&source->colours[0], &zeros.colours[0], 4));
}

TEST(CropCompaction, APaletteCropKeepsTheColoursItUsesAndAGreyCropKeepsItsTable) {
    auto palette = BlankPage(tvx::kPalette8, 6, 3, 16);
    // Columns 0 to 2 hold 5; columns 3 to 5 hold 15, 14 and 13 in rows 0, 1 and 2.
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 6; ++x) palette->Row(y)[x] = static_cast<std::uint8_t>(x < 3 ? 5 : 15 - y);
    Page cut;
    ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(tvx::kPalette8)](*palette, cut, {2, 0, 4, 3}, &GoOn, nullptr));
    // Values 5, 15, 14, 13 remain; grey falls as the index rises, so the
    // order is 15, 14, 13, 5.
    ASSERT_EQ(4u, cut.header.clrUsed);
    EXPECT_EQ(0, std::memcmp(&palette->colours[15], &cut.colours[0], 4));
    EXPECT_EQ(0, std::memcmp(&palette->colours[5], &cut.colours[3], 4));
    // The crop starts at column 2, so row 0 is 5, 15, 15, 15 and becomes 3, 0, 0, 0. Row 2 ends in
    // 13, whose grey 242 is third in order and so becomes 2.
    EXPECT_EQ(3, cut.Row(0)[0]);
    EXPECT_EQ(0, cut.Row(0)[1]);
    EXPECT_EQ(2, cut.Row(2)[3]);

    auto grey = BlankPage(tvx::kGray8, 6, 3, 256);
    // The blank page's table runs from white to black; the ramp gives the grey page the table in
    // which value and level agree.
    tvx::FillGreyRamp(grey->colours);
    Page greyCut;
    ASSERT_EQ(tvx::kOk, tvx::CropKernels[tvx::CropIndex(tvx::kGray8)](*grey, greyCut, {1, 1, 2, 2}, &GoOn, nullptr));
    // Four pixels can show at most four levels, yet the full table stays: the compaction leaves
    // grey pages alone.
    EXPECT_EQ(256u, greyCut.header.clrUsed);
    EXPECT_EQ(0, std::memcmp(grey->colours, greyCut.colours, sizeof greyCut.colours));
}

}  // namespace
