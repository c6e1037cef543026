// Page attributes through the exported functions: resolution, names, text
// fields, colour tables and single pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvx_loader.h"

namespace {

// Windows colours keep red in the lowest byte, so 0x0000FF is red, not blue.
constexpr uint32_t kBlack = 0x000000u, kWhite = 0xFFFFFFu, kRed = 0x0000FFu;

// A sync callback that counts its calls and gives a fixed answer. Phase 1, the enter call, is
// counted in calls[0] and any other phase in calls[1]; the tests set the answer to 0 to have a
// call refused.
struct SyncLog {
    static int32_t TVX_CALL Call(int32_t phase, int32_t user) {
        auto* log = reinterpret_cast<SyncLog*>(static_cast<intptr_t>(user));
        ++log->calls[phase == 1 ? 0 : 1];
        return log->answer;
    }
    int calls[2] = {0, 0};
    int32_t answer = 1;
    int32_t Handle() { return static_cast<int32_t>(reinterpret_cast<intptr_t>(this)); }
};

// Gives each test an empty image of its own and removes it afterwards, so pages are numbered from
// 0 in the order the test adds them.
struct Attributes : ::testing::Test {
    void SetUp() override {
        image = TVX(TVX_CreateEmptyImage)();
        ASSERT_FALSE(TVX_FAILED(image));
    }
    void TearDown() override {
        // The callback goes first: a test's SyncLog is a local that no longer exists here, and one
        // that answers 0 would have the removal refused.
        TVX(TVX_SetSync)(nullptr, 0);
        EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
    }
    // Appends a page: bits 1 gives Mono1, 8 Palette8, 24 Rgb24.
    void AddPage(int32_t bits, int32_t width, int32_t height, uint32_t colour) {
        ASSERT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, bits, width, height, colour));
    }
    // The palette size says the format: 2 for Mono1, 256 for 8 bits, 0 for Rgb24.
    int32_t PaletteSize(int32_t page) {
        // A null colour buffer asks for the size alone, so the 0 passed in does not limit the
        // answer.
        int32_t count = 0;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(image, page, nullptr, &count));
        return count;
    }
    TVX_IMAGE image = 0;
};

TEST_F(Attributes, ResolutionIsAbsentUntilSet) {
    AddPage(24, 4, 4, 0);
    // Values no call here would store, so that the check after the failed read shows the outputs
    // were left alone.
    int32_t x = -7, y = -7;
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetDPI)(image, 0, &x, &y));
    EXPECT_EQ(-7, x);
    EXPECT_EQ(0, TVX(TVX_SetDPI)(image, 0, 300, 200));
    EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, &x, &y));
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, nullptr, nullptr));  // null pointers receive nothing
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetDPI)(image, 1, &x, &y));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetDPI)(image, -1, &x, &y));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetDPI)(image, 1, 1, 1));
    // A handle other than the one the fixture made is answered like a bad page index.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetDPI)(image + 4, 0, 1, 1));
}

TEST_F(Attributes, ResolutionOverEveryPage) {
    // Index -1 means every page when setting, while the test above has it refused when reading.
    EXPECT_EQ(0, TVX(TVX_SetDPI)(image, -1, 96, 96));  // no pages: nothing to do
    for (int i = 0; i < 3; ++i) AddPage(1, 8, 8, 0);
    EXPECT_EQ(0, TVX(TVX_SetDPI)(image, -1, 150, 75));
    for (int32_t page = 0; page < 3; ++page) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(0, TVX(TVX_GetDPI)(image, page, &x, &y));
        EXPECT_EQ(150, x);
        EXPECT_EQ(75, y);
    }
    EXPECT_EQ(0, TVX(TVX_SetDPI)(image, 1, 600, 600));
    int32_t x = 0, y = 0;
    // Page 2 still has 150 after page 1 alone was set to 600, so a single index does not spread to
    // its neighbours.
    TVX(TVX_GetDPI)(image, 2, &x, &y);
    EXPECT_EQ(150, x);
}

// What GetPageName and GetTextField write for a buffer of each size: the
// result, then the buffer (8 bytes, '#' where nothing was written).
struct TextCase {
    int32_t size;
    int32_t result;
    // Eight bytes to compare and the literal's own terminator.
    const char bytes[9];
};

void CheckTextOut(const std::string& what, const char* text, const TextCase& c,
                  int32_t (*get)(char* buffer, int32_t size)) {
    SCOPED_TRACE(what + " \"" + (text ? text : "(none)") + "\" size " + std::to_string(c.size));
    char buffer[9] = "########";
    EXPECT_EQ(c.result, get(buffer, c.size));
    // Compared as raw bytes, since a string comparison would stop at the first zero and miss a
    // write beyond the terminator.
    EXPECT_EQ(0, std::memcmp(c.bytes, buffer, 8));
}

// The result counts the bytes written, terminator included. Size 2 cuts "abc" to "a" and a zero
// and gives 2; size 8 gives 4 and leaves the last four bytes alone. A size of 0 or less writes
// nothing and gives 0.
const TextCase kNamedCases[] = {
    {0, 0, "########"},  {-3, 0, "########"}, {1, 1, "\0#######"}, {2, 2, "a\0######"},
    {3, 3, "ab\0#####"}, {4, 4, "abc\0####"}, {8, 4, "abc\0####"},
};
// An empty text still writes its terminator once there is room for one byte.
const TextCase kEmptyCases[] = {{0, 0, "########"}, {1, 1, "\0#######"}, {8, 1, "\0#######"}};

// CheckTextOut takes a plain function pointer, which cannot capture the fixture's image, so a test
// has to store it here before it uses the two getters.
TVX_IMAGE g_image;
int32_t GetName(char* buffer, int32_t size) { return TVX(TVX_GetPageName)(g_image, 0, buffer, size); }
int32_t GetText3(char* buffer, int32_t size) { return TVX(TVX_GetTextField)(g_image, 0, 3, buffer, size); }

TEST_F(Attributes, PageNameIntoBuffersOfEverySize) {
    AddPage(8, 2, 2, 0);
    g_image = image;
    EXPECT_EQ(1, TVX(TVX_GetPageName)(image, 0, nullptr, 0));
    for (const TextCase& c : kEmptyCases) CheckTextOut("name", nullptr, c, GetName);
    EXPECT_EQ(0, TVX(TVX_SetPageName)(image, 0, "abc"));
    // With a null buffer the size is ignored and the full need comes back: three characters and
    // the terminator give 4, although 2 was passed.
    EXPECT_EQ(4, TVX(TVX_GetPageName)(image, 0, nullptr, 2));
    for (const TextCase& c : kNamedCases) CheckTextOut("name", "abc", c, GetName);
    // A null name is the same as none: the need drops back to the lone terminator.
    EXPECT_EQ(0, TVX(TVX_SetPageName)(image, 0, nullptr));
    EXPECT_EQ(1, TVX(TVX_GetPageName)(image, 0, nullptr, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetPageName)(image, 1, "x"));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPageName)(image, -1, nullptr, 0));
}

TEST_F(Attributes, TextFields) {
    AddPage(24, 2, 2, 0);
    AddPage(24, 2, 2, 0);
    g_image = image;
    char buffer[32];
    // Field numbers run from 0 to 10, so 11 and -1 lie just outside on either side.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetTextField)(image, 0, 11, "x"));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetTextField)(image, 0, -1, "x"));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetTextField)(image, 0, 11, buffer, 32));
    // Unlike a page name, which reads as empty before it is set, a text field that was never set
    // is reported as missing.
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetTextField)(image, 0, 3, buffer, 32));

    EXPECT_EQ(0, TVX(TVX_SetTextField)(image, 0, 3, "abc"));
    for (const TextCase& c : kNamedCases) CheckTextOut("field 3", "abc", c, GetText3);
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetTextField)(image, 0, 4, buffer, 32));
    // Page 1 exists but never got field 3, so fields belong to one page.
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetTextField)(image, 1, 3, buffer, 32));

    // Field 10 is 'TX0A', a field of its own; every page with index -1.
    EXPECT_EQ(0, TVX(TVX_SetTextField)(image, -1, 10, "last field"));
    for (int32_t page = 0; page < 2; ++page) {
        // Ten characters and the terminator.
        EXPECT_EQ(11, TVX(TVX_GetTextField)(image, page, 10, buffer, 32));
        EXPECT_STREQ("last field", buffer);
    }
    // Writing field 10 on every page left field 3 of page 0 as it was.
    EXPECT_EQ(4, TVX(TVX_GetTextField)(image, 0, 3, buffer, 32));

    // A null text keeps the field, without text.
    EXPECT_EQ(0, TVX(TVX_SetTextField)(image, 0, 3, nullptr));
    for (const TextCase& c : kEmptyCases) CheckTextOut("field 3", nullptr, c, GetText3);
}

TEST_F(Attributes, PaletteIndexAboveTwoHundredFiftyFiveIsRefusedBeforeTheSyncCall) {
    AddPage(8, 2, 2, 0);
    SyncLog sync;
    // With a callback that refuses, the result tells which check ran first: an index error means
    // the palette index was looked at before the callback, Busy means the callback was asked.
    sync.answer = 0;
    TVX(TVX_SetSync)(&SyncLog::Call, sync.Handle());
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPaletteItem)(image, 0, 256));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPaletteItem)(image, 0, -1));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetPaletteItem)(image, 0, 256, 0));
    EXPECT_EQ(0, sync.calls[0]);
    // Index 255 is the last valid one, so this call does reach the callback. The refusal is
    // counted as one enter call and no leave call follows.
    EXPECT_EQ(TVX_BUSY, TVX(TVX_GetPaletteItem)(image, 0, 255));
    EXPECT_EQ(1, sync.calls[0]);
    EXPECT_EQ(0, sync.calls[1]);
}

TEST_F(Attributes, PaletteEntriesAsWindowsColours) {
    AddPage(8, 3, 3, 0x00112233u);  // Palette8, one colour in use
    AddPage(1, 9, 2, kWhite);       // Mono1
    AddPage(24, 2, 2, 0x00445566u);  // Rgb24
    EXPECT_EQ(0x00112233, TVX(TVX_GetPaletteItem)(image, 0, 0));
    // Entry 5 can be written although the page has only one colour in use.
    EXPECT_EQ(0, TVX(TVX_SetPaletteItem)(image, 0, 5, 0xFFABCDEFu));
    EXPECT_EQ(0x00ABCDEF, TVX(TVX_GetPaletteItem)(image, 0, 5));  // no top byte comes back

    // Mono1 shows two entries: the others read as 0 and ignore writes.
    EXPECT_EQ(static_cast<int32_t>(kWhite), TVX(TVX_GetPaletteItem)(image, 1, 0));
    EXPECT_EQ(0, TVX(TVX_SetPaletteItem)(image, 1, 1, kRed));
    EXPECT_EQ(static_cast<int32_t>(kRed), TVX(TVX_GetPaletteItem)(image, 1, 1));
    EXPECT_EQ(0, TVX(TVX_SetPaletteItem)(image, 1, 2, kRed));
    // The write above reported success, so only reading the entry back shows that it was ignored.
    EXPECT_EQ(0, TVX(TVX_GetPaletteItem)(image, 1, 2));
    // Rgb24 has none.
    EXPECT_EQ(0, TVX(TVX_SetPaletteItem)(image, 2, 0, kRed));
    EXPECT_EQ(0, TVX(TVX_GetPaletteItem)(image, 2, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPaletteItem)(image, 3, 0));
}

TEST_F(Attributes, WholePalettes) {
    AddPage(8, 3, 3, 0x00112233u);
    AddPage(1, 9, 2, kWhite);
    AddPage(24, 2, 2, 0);
    // Wanting 1,000 entries of a Palette8 page copies 256 and reports 256.
    std::vector<uint32_t> colours(1000, 0xDEADBEEFu);
    int32_t count = 1000;
    EXPECT_EQ(0, TVX(TVX_GetPalette)(image, 0, colours.data(), &count));
    EXPECT_EQ(256, count);
    EXPECT_EQ(0x00112233u, colours[0]);
    // Entries beyond the one in use are copied too, as 0, while the filler at index 256 shows that
    // the copy stops at the table's end.
    EXPECT_EQ(0u, colours[255]);
    EXPECT_EQ(0xDEADBEEFu, colours[256]);
    // Fewer wanted: fewer copied, the size still reported.
    colours.assign(4, 0xDEADBEEFu);
    count = 1;
    EXPECT_EQ(0, TVX(TVX_GetPalette)(image, 1, colours.data(), &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(kWhite, colours[0]);
    // The count goes in as the number wanted and comes out as the table's size, so it cannot be
    // used as the number of entries copied: here 1 was copied and 2 reported.
    EXPECT_EQ(0xDEADBEEFu, colours[1]);
    EXPECT_EQ(0, PaletteSize(2));
    // The count is required even for the Rgb24 page, which has no palette to report.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPalette)(image, 0, colours.data(), nullptr));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPalette)(image, 2, nullptr, nullptr));

    // Setting reads at most the page's palette size from the caller.
    const uint32_t two[2] = {kRed, 0x00010203u};
    // The array holds two colours while 1000 are announced; reading more than the Mono1 page's two
    // entries would run past its end.
    EXPECT_EQ(0, TVX(TVX_SetPalette)(image, 1, two, 1000));
    EXPECT_EQ(static_cast<int32_t>(kRed), TVX(TVX_GetPaletteItem)(image, 1, 0));
    EXPECT_EQ(0x00010203, TVX(TVX_GetPaletteItem)(image, 1, 1));
    EXPECT_EQ(0, TVX(TVX_SetPalette)(image, 0, two, 1));
    EXPECT_EQ(static_cast<int32_t>(kRed), TVX(TVX_GetPaletteItem)(image, 0, 0));
    // Only entry 0 was replaced, so its neighbour still reads 0.
    EXPECT_EQ(0, TVX(TVX_GetPaletteItem)(image, 0, 1));
    // Null colours, and a page without a palette, are accepted as nothing to do.
    EXPECT_EQ(0, TVX(TVX_SetPalette)(image, 0, nullptr, 5));
    EXPECT_EQ(0, TVX(TVX_SetPalette)(image, 2, two, 2));
}

TEST_F(Attributes, PixelsReadAndWrittenAsWindowsColours) {
    // The three colour bytes differ, so red and blue exchanged on the way would show. Pixel (4, 3)
    // is the last one of the 5 x 4 page.
    AddPage(24, 5, 4, 0x00336699u);
    EXPECT_EQ(0x00336699, TVX(TVX_GetPixel)(image, 0, 4, 3));
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 2, 1, 0xFF102030u));
    EXPECT_EQ(0x00102030, TVX(TVX_GetPixel)(image, 0, 2, 1));
    EXPECT_EQ(0x00336699, TVX(TVX_GetPixel)(image, 0, 3, 1));
    // One step beyond each edge: x equal to the width, y equal to the height, and -1 for both.
    const struct {
        int32_t x, y;
    } outside[] = {{5, 0}, {0, 4}, {-1, 0}, {0, -1}};
    for (const auto& p : outside) {
        // Colours come back with a zero top byte and so are never negative, which leaves -1 free
        // to mark a failure.
        EXPECT_EQ(-1, TVX(TVX_GetPixel)(image, 0, p.x, p.y));
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetPixel)(image, 0, p.x, p.y, 0));
    }
    EXPECT_EQ(-1, TVX(TVX_GetPixel)(image, 1, 0, 0));
    EXPECT_EQ(-1, TVX(TVX_GetPixel)(image + 4, 0, 0, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetPixel)(image, 1, 0, 0, 0));

    SyncLog sync;
    sync.answer = 0;
    TVX(TVX_SetSync)(&SyncLog::Call, sync.Handle());
    // A refusal also reads as -1 here, so only SetPixel can tell Busy from a bad argument.
    EXPECT_EQ(-1, TVX(TVX_GetPixel)(image, 0, 0, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_SetPixel)(image, 0, 0, 0, 0));
    EXPECT_EQ(0, sync.calls[1]) << "no leave call after a refusal";
}

TEST_F(Attributes, SetPixelSwapsTheColourOnTheWayIn) {
    // The palette entry made by InsertNewPage is found again: no new entry.
    AddPage(8, 4, 1, 0x00A0B0C0u);
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 1, 0, 0x00A0B0C0u));
    // Entry 1 still reads 0, so the colour matched entry 0. Unswapped, it would have been taken
    // for a new colour and stored here.
    EXPECT_EQ(0, TVX(TVX_GetPaletteItem)(image, 0, 1));
    // The same bytes in reverse order are a different colour and do take the next entry.
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 2, 0, 0x00C0B0A0u));
    EXPECT_EQ(0x00C0B0A0, TVX(TVX_GetPaletteItem)(image, 0, 1));
    EXPECT_EQ(0x00C0B0A0, TVX(TVX_GetPixel)(image, 0, 2, 0));
    EXPECT_EQ(0x00A0B0C0, TVX(TVX_GetPixel)(image, 0, 1, 0));
}

TEST_F(Attributes, Mono1PromotesToPalette8OnAThirdColour) {
    AddPage(1, 10, 2, kBlack);  // one colour in use
    // Column 9 lies in the second byte of a 1-bit row, so the write has to find both the byte and
    // the bit.
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 9, 1, kWhite));
    EXPECT_EQ(2, PaletteSize(0));  // still Mono1: white became entry 1
    EXPECT_EQ(static_cast<int32_t>(kWhite), TVX(TVX_GetPaletteItem)(image, 0, 1));
    EXPECT_EQ(static_cast<int32_t>(kWhite), TVX(TVX_GetPixel)(image, 0, 9, 1));
    // Both colours are in the table by now, so this write only flips the pixel back.
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 9, 1, kBlack));
    EXPECT_EQ(static_cast<int32_t>(kBlack), TVX(TVX_GetPixel)(image, 0, 9, 1));
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 3, 0, kWhite));

    // Both Mono1 entries are taken, so red forces the deeper format; the old entries keep their
    // places and red becomes entry 2.
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 4, 0, kRed));
    EXPECT_EQ(256, PaletteSize(0));  // now Palette8
    EXPECT_EQ(static_cast<int32_t>(kBlack), TVX(TVX_GetPaletteItem)(image, 0, 0));
    EXPECT_EQ(static_cast<int32_t>(kWhite), TVX(TVX_GetPaletteItem)(image, 0, 1));
    EXPECT_EQ(static_cast<int32_t>(kRed), TVX(TVX_GetPaletteItem)(image, 0, 2));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Black everywhere but at the two pixels set in row 0, so the whole picture is shown
            // to survive the change of depth, the reset pixel (9, 1) included.
            const uint32_t want = y == 0 && x == 3 ? kWhite : y == 0 && x == 4 ? kRed : kBlack;
            EXPECT_EQ(static_cast<int32_t>(want), TVX(TVX_GetPixel)(image, 0, x, y)) << x << "," << y;
        }
}

TEST_F(Attributes, AFullPalettePromotesToRgb24) {
    // Red counts up while green counts down, so all 256 colours differ: 0 gives 0x0007FF00 and 255
    // gives 0x000700FF.
    auto colourOf = [](int32_t i) { return static_cast<uint32_t>(i | (255 - i) << 8 | 7 << 16); };
    // Rows 0 to 15 hold one pixel for each of the 256 colours and row 16 is left for one more. The
    // fill colour is colour 0, so the loop adds 255 entries and fills the table exactly.
    AddPage(8, 16, 17, colourOf(0));
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(0, TVX(TVX_SetPixel)(image, 0, i % 16, i / 16, colourOf(i)));
    EXPECT_EQ(256, PaletteSize(0));
    EXPECT_EQ(static_cast<int32_t>(colourOf(255)), TVX(TVX_GetPaletteItem)(image, 0, 255));
    EXPECT_EQ(0, TVX(TVX_SetPixel)(image, 0, 0, 16, 0x00FEFEFEu));  // a 257th colour
    // A size of 0 shows that the page is now Rgb24.
    EXPECT_EQ(0, PaletteSize(0));
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(static_cast<int32_t>(colourOf(i)), TVX(TVX_GetPixel)(image, 0, i % 16, i / 16)) << i;
    EXPECT_EQ(0x00FEFEFE, TVX(TVX_GetPixel)(image, 0, 0, 16));
    // Never written after the page was made, so it shows that the fill colour came through the
    // promotion as well.
    EXPECT_EQ(static_cast<int32_t>(colourOf(0)), TVX(TVX_GetPixel)(image, 0, 1, 16));
}

}  // namespace
