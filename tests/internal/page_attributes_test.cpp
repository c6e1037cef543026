// Page attributes seen from inside: set-pixel kernels and their promotions,
// records of the wrong type, pages in use, and the colour lookup.
#include <gtest/gtest.h>

#include <vector>

#include "compose/fill/fill_kernels.h"
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using namespace tvx;

// An image of its own holding one page of the given shape.
struct OnePage : ::testing::Test {
    // Each test calls this with the shape it needs. The page is handed to the image by InsertPage;
    // the pointer is kept to look inside it, and TearDown removes the image without deleting the
    // page itself.
    void Make(std::int32_t format, std::int32_t width, std::int32_t height) {
        handle = Library().CreateEmptyImage();
        ASSERT_FALSE(IsFailure(handle));
        image = HandleToImage(handle);
        page = new Page();
        tvxtest::Shape(*page, format, width, height);
        ASSERT_EQ(kOk, image->InsertPage(0, page));
    }
    void TearDown() override {
        // A test may have put a made-up address in dc to mark the page as in use. It has to be
        // gone before the image is removed.
        if (page) page->dc = nullptr;
        if (image) {
            EXPECT_EQ(kOk, Library().RemoveImage(handle));
        }
    }
    ImageHandle handle = 0;
    Image* image = nullptr;
    Page* page = nullptr;
};

// Takes the channels as red, green, blue and hands them on in TableColour's order, blue first.
constexpr TableColour Internal(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t top = 0) {
    return TableColour(blue, green, red, top);
}

TEST_F(OnePage, SetPixelWritesBlueGreenRedInMemory) {
    Make(kRgb24, 3, 2);
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 1, 1, Internal(0x30, 0x20, 0x10)));
    // A pixel takes 3 bytes, so this is pixel 1 of the row.
    const std::uint8_t* p = page->Row(1) + 3;
    EXPECT_EQ(0x10, p[0]);
    EXPECT_EQ(0x20, p[1]);
    EXPECT_EQ(0x30, p[2]);
    EXPECT_EQ(0x00102030, Library().GetPixel(handle, 0, 1, 1));  // read back as a Windows colour
}

TEST_F(OnePage, Mono1AppendsItsSecondColourWithTheTopByte) {
    Make(kMono1, 12, 1);
    page->header.clrUsed = 1;
    page->colours[0] = ColourEntry{0, 0, 0, 0};
    // This unused entry already holds the requested red, with reserved 0. The search must stop at
    // the count in use for the colour to be appended, and the 0xAB below shows that the entry was
    // written anew.
    page->colours[1] = ColourEntry{0, 0, 255, 0};  // an entry beyond the ones in use
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 10, 0, Internal(255, 0, 0, 0xAB)));
    EXPECT_EQ(2u, page->header.clrUsed);
    EXPECT_EQ(0xAB, page->colours[1].reserved);
    // Pixel 10 is the third bit of byte 1 from the top: 0x80 >> 2 = 0x20.
    EXPECT_EQ(0x20, page->Row(0)[1]);

    // With black and white in use, black clears bits and white sets them.
    page->colours[1] = ColourEntry{255, 255, 255, 0};
    page->Row(0)[0] = 0x0F;
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 0, 0, Internal(255, 255, 255)));
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 7, 0, Internal(0, 0, 0)));
    // From 0x0F, pixel 0 sets 0x80 and pixel 7 clears 0x01.
    EXPECT_EQ(0x8E, page->Row(0)[0]);
    EXPECT_EQ(kMono1, page->format);
}

TEST_F(OnePage, Mono1BecomesPalette8WithThreeColoursInUse) {
    Make(kMono1, 9, 2);
    page->header.clrUsed = 2;
    page->colours[1] = ColourEntry{255, 255, 255, 0};
    page->Row(1)[1] = 0x80;  // pixel (8, 1) white
    page->SetName("kept");
    page->fields.SetInteger(kTagDpiX, 72);
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 0, 0, Internal(255, 0, 0)));
    // The promotion works on the page object itself, so pointers to it, its name and its fields
    // stay valid.
    EXPECT_EQ(page, image->PageAt(0)) << "the page keeps its place";
    EXPECT_EQ(kPalette8, page->format);
    EXPECT_EQ(8, page->header.bitCount);
    EXPECT_EQ(3u, page->header.clrUsed);
    EXPECT_EQ(255, page->colours[2].red);
    // Red was not in the table and becomes entry 2. Each old bit is now an index byte, so pixel
    // (8, 1) reads 1 and its neighbour 0.
    EXPECT_EQ(2, page->Row(0)[0]);
    EXPECT_EQ(1, page->Row(1)[8]);
    EXPECT_EQ(0, page->Row(1)[7]);
    EXPECT_STREQ("kept", page->name);
    EXPECT_NE(nullptr, page->fields.Find(kTagDpiX));
}

TEST_F(OnePage, Gray8KeepsGreysAndPromotesColours) {
    Make(kGray8, 3, 1);
    FillGreyRamp(page->colours);
    page->header.clrUsed = 256;
    page->Row(0)[0] = 5;
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 1, 0, Internal(77, 77, 77)));
    EXPECT_EQ(kGray8, page->format);
    EXPECT_EQ(77, page->Row(0)[1]);
    EXPECT_EQ(kOk, Library().SetPixel(handle, 0, 2, 0, Internal(77, 78, 77)));
    EXPECT_EQ(kRgb24, page->format);
    // The greys 5 and 77 become three equal bytes each, and the new pixel is blue 77, green 78,
    // red 77. One differing channel is enough to leave Gray8.
    const std::uint8_t row[9] = {5, 5, 5, 77, 77, 77, 77, 78, 77};
    EXPECT_EQ(0, std::memcmp(row, page->Row(0), 9));
}

TEST_F(OnePage, AFailedPromotionLeavesThePageAsItWas) {
    Make(kMono1, 9, 2);
    page->header.clrUsed = 2;
    page->colours[1] = ColourEntry{255, 255, 255, 0};
    page->Row(0)[0] = 0xA5;
    const std::vector<std::uint8_t> before = tvxtest::Snapshot(*page);
    // With no allocation allowed the promotion cannot get memory. The limit is lifted before the
    // checks and TearDown.
    MemFailAfter(0);
    const ResultCode result = Library().SetPixel(handle, 0, 0, 0, Internal(255, 0, 0));
    MemFailAfter(-1);
    EXPECT_EQ(OutOfMemory, result);
    EXPECT_EQ(kMono1, page->format);
    EXPECT_EQ(before, tvxtest::Snapshot(*page));
}

TEST_F(OnePage, APageInUseIsNeitherReadNorChanged) {
    Make(kPalette8, 2, 2);
    // A non-null dc marks the page as in use. The address is made up and must not be followed.
    page->dc = reinterpret_cast<void*>(0x1000);
    EXPECT_EQ(PageInUse, Library().SetPixel(handle, 0, 0, 0, TableColour(0)));
    EXPECT_EQ(PageInUse, Library().SetPixel(handle, 0, 5, 5, TableColour(0)))
        << "in use is checked before the coordinates";
    EXPECT_EQ(-1, Library().GetPixel(handle, 0, 0, 0));
}

TEST_F(OnePage, TextRecordsOfAnotherTypeAreNeverReadAsText) {
    Make(kRgb24, 1, 1);
    // As a plug-in may add it: the tag of text field 3 holding an integer.
    ASSERT_EQ(kOk, page->fields.SetInteger(TextFieldTag(3), 0x12345678u));
    // Filled beforehand, so a buffer left untouched cannot pass for the empty string. The 1
    // returned counts the terminator, and is the same without a buffer.
    char buffer[8] = "#######";
    EXPECT_EQ(1, Library().GetTextField(handle, 0, 3, buffer, 8));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(1, Library().GetTextField(handle, 0, 3, nullptr, 0));
    // The call reports success although the integer record stays as it was.
    EXPECT_EQ(kOk, Library().SetTextField(handle, 0, 3, "text"));
    const TextField* field = page->fields.Find(TextFieldTag(3));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(kFieldInteger, field->type);
    EXPECT_EQ(0x12345678u, field->value);
    // Likewise a resolution record of text type keeps its text.
    ASSERT_EQ(kOk, page->fields.SetText(kTagDpiY, "tall"));
    EXPECT_EQ(kOk, Library().SetDPI(handle, 0, 10, 20));
    EXPECT_STREQ("tall", TextFieldList::TextOf(*page->fields.Find(kTagDpiY)));
    EXPECT_EQ(10u, page->fields.Find(kTagDpiX)->value);
}

TEST(FindPaletteColour, SearchesFromTheTopOfTheEntriesInUse) {
    std::vector<ColourEntry> table(256, ColourEntry{0, 0, 0, 0});
    // Entries 3 and 7 differ only in the reserved byte. A count of 8 reaches entry 7, a count of 7
    // stops short of it and finds 3.
    table[3] = ColourEntry{1, 2, 3, 0xEE};  // blue 1, green 2, red 3
    table[7] = ColourEntry{1, 2, 3, 0};
    table[200] = ColourEntry{9, 9, 9, 0};
    EXPECT_EQ(7, FindPaletteColour(table.data(), 8, TableColour(0x030201u)));      // the higher index wins
    EXPECT_EQ(3, FindPaletteColour(table.data(), 7, TableColour(0xFF030201u)));    // reserved and top bytes ignored
    // A table colour has blue in its lowest byte and a Windows colour has red there, so 0x030201
    // and 0x010203 name the same entry.
    EXPECT_EQ(7, FindPaletteColour(table.data(), 256, WindowsColour(0x010203u)));  // a Windows colour
    EXPECT_EQ(-1, FindPaletteColour(table.data(), 200, TableColour(0x090909u)));   // beyond the count in use
    // Entry 0 is black and would match, so -1 comes from the count of 0.
    EXPECT_EQ(-1, FindPaletteColour(table.data(), 0, TableColour(0)));
    EXPECT_EQ(200, FindPaletteColour(table.data(), 100000, TableColour(0x090909u)));  // never past 256 entries
}

// ---- The Gray8 fill with a colour that is not grey ------------------------

struct HostLog {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    // The user pointer is the HostLog given to ProgressMeter, which is how a static function
    // reaches the list.
    static std::int32_t TVX_STDCALL Call(std::int32_t phase, std::uint32_t value, void* user) {
        static_cast<HostLog*>(user)->calls.emplace_back(phase, value);
        return 1;
    }
};

TEST(FillGray8, AColourThatIsNotGreyGoesThroughRgb24) {
    Page page;
    tvxtest::Shape(page, kGray8, 4, 3);
    FillGreyRamp(page.colours);
    page.header.clrUsed = 256;
    std::memset(page.bits, 40, static_cast<std::size_t>(page.imageSize));
    HostLog host;
    ProgressMeter meter(&HostLog::Call, &host);
    meter.Start(nullptr, 1);
    // The rectangle is left, top, width, height: {1, 1, 2, 2} covers columns 1 and 2 of rows 1 and
    // 2.
    EXPECT_EQ(kOk, FillKernels[FillIndex(kGray8)](page, FillArguments{{1, 1, 2, 2}, Internal(200, 100, 50)},
                                                  &StageCallback, &meter));
    // Sends the end call that the checks on calls.back() need.
    meter.Finish(true);
    EXPECT_EQ(kRgb24, page.format);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1;
            const std::uint8_t* p = page.Row(y) + 3 * x;
            EXPECT_EQ(inside ? 50 : 40, p[0]) << x << "," << y;
            EXPECT_EQ(inside ? 100 : 40, p[1]);
            EXPECT_EQ(inside ? 200 : 40, p[2]);
        }
    // The conversion and the fill report inside the caller's one stage: the
    // host sees positions within the total and one end.
    ASSERT_GE(host.calls.size(), 4u);
    EXPECT_EQ(1, host.calls.front().first);
    // Phase 1 opens with the total, 2 reports a position and 3 closes with the total. The bounds
    // leave out the first and last calls, which are checked on their own.
    for (std::size_t i = 1; i + 1 < host.calls.size(); ++i) {
        EXPECT_EQ(2, host.calls[i].first);
        EXPECT_LE(host.calls[i].second, host.calls.front().second);
    }
    EXPECT_EQ(3, host.calls.back().first);
    EXPECT_EQ(host.calls.front().second, host.calls.back().second);

    // A grey colour stays Gray8.
    Page grey;
    tvxtest::Shape(grey, kGray8, 4, 3);
    EXPECT_EQ(kOk, FillKernels[FillIndex(kGray8)](grey, FillArguments{{0, 0, 4, 3}, Internal(9, 9, 9)},
                                                  &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(kGray8, grey.format);
    // The far corner of the 4 x 3 page, still one byte a pixel.
    EXPECT_EQ(9, grey.Row(2)[3]);
}

}  // namespace
