// TVX_CopyToClipboard and TVX_InsertPageFromClipboard against the system's
// clipboard (Wine's works without a display): what each flag puts there,
// round trips of every format, and packed DIBs of other programs, hostile
// ones included.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "format_pages.h"
#include "gdi_fixtures.h"
#include "handle_calls.h"
#include "tvx_loader.h"

namespace {

using tvxtest::TestPicture;

// One picture for each page format. Tests pick entries by index (0 is Mono1, 2 is Palette8, 3 is
// Rgb24), so the order must stay. In every one the pixel bytes of a row stop short of a 4-byte
// boundary, so each DIB row carries padding: 10 pixels of 24 bits take 30 bytes in a row of 32.
const TestPicture kPictures[] = {
    {TVX_MONO1, 13, 5}, {TVX_GRAY8, 9, 6}, {TVX_PALETTE8, 11, 7}, {TVX_RGB24, 10, 4},
};

// Owns one library image for the length of a scope. Copying is deleted because two owners would
// both remove the same handle.
class Image {
public:
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) {}
    // Delegates to the default constructor so the handle exists before the picture is added. The
    // check is an EXPECT because the ASSERT macros return from the function and can't be used in a
    // constructor.
    explicit Image(const TestPicture& picture) : Image() { EXPECT_TRUE(tvxtest::AddPicture(handle_, picture)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }
    int32_t Pages() const { return TVX(TVX_GetPagesCount)(handle_); }

private:
    TVX_IMAGE handle_;
};

void EmptyTheClipboard() {
    // An ASSERT leaves only this helper; the calling test goes on after a failure here.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The clipboard's formats in the order the system lists them.
std::vector<UINT> Formats() {
    std::vector<UINT> formats;
    if (!OpenClipboard(nullptr)) return formats;
    // The enumeration starts from 0 and each call takes the format before it; 0 comes back at the
    // end of the list. The clipboard has to stay open during the whole walk.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
    CloseClipboard();
    return formats;
}

// A copy of the clipboard's CF_DIB block.
std::vector<std::uint8_t> ClipboardDib() {
    std::vector<std::uint8_t> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    // The block belongs to the clipboard, so it is locked, copied and unlocked but not freed. The
    // copy is finished before CloseClipboard, after which the handle may no longer be used.
    HANDLE block = GetClipboardData(CF_DIB);
    if (const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block))) {
        bytes.assign(data, data + GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

// Puts bytes on the clipboard as the only CF_DIB, as another program would.
void PutDib(const std::vector<std::uint8_t>& bytes) {
    // SetClipboardData requires movable global memory, which is why the bytes go through
    // GlobalLock rather than a plain pointer.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(nullptr, block);
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Once this succeeds the system owns the block, so nothing here frees it.
    EXPECT_NE(nullptr, SetClipboardData(CF_DIB, block));
    CloseClipboard();
}

const char* FormatName(std::int32_t format) {
    switch (format) {
    case TVX_MONO1: return "Mono1";
    case TVX_GRAY8: return "Gray8";
    case TVX_PALETTE8: return "Palette8";
    default: return "Rgb24";
    }
}

std::vector<std::uint32_t> PictureColours(const TestPicture& picture) {
    // Colours are collected row by row with the top row first, the order in which the tests
    // compare them with PageColours.
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) colours.push_back(picture.Colour(x, y));
    return colours;
}

// The palette size the library reports for a page: 2, 256, or 0 for 24 bits.
int32_t PaletteSize(TVX_IMAGE image, int32_t page) {
    // count goes in as the room in the table and comes back as the number of entries. A failed
    // call gives -1, which equals none of the sizes the tests expect.
    int32_t count = 256;
    std::vector<std::uint32_t> table(256);
    return TVX(TVX_GetPalette)(image, page, table.data(), &count) == 0 ? count : -1;
}

TEST(CopyToClipboard, TheDibIsTheHeaderTheColoursInUseAndTheRowsBottomUp) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        Image image(picture);
        EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_DIB));
        const std::vector<UINT> formats = Formats();
        ASSERT_FALSE(formats.empty());
        EXPECT_EQ(static_cast<UINT>(CF_DIB), formats.front()) << "the DIB comes first, the rest is synthesised";
        for (UINT f : formats) EXPECT_NE(static_cast<UINT>(CF_PALETTE), f);

        const std::vector<std::uint8_t> dib = ClipboardDib();
        ASSERT_GE(dib.size(), 40u);
        BITMAPINFOHEADER header;
        // Copying the header out avoids reading a struct through a byte pointer of unknown
        // alignment.
        std::memcpy(&header, dib.data(), sizeof header);
        const int bits = picture.format == TVX_MONO1 ? 1 : picture.format == TVX_RGB24 ? 24 : 8;
        EXPECT_EQ(40u, header.biSize);
        EXPECT_EQ(picture.width, header.biWidth);
        EXPECT_EQ(picture.height, header.biHeight) << "a positive height: rows bottom-up";
        EXPECT_EQ(bits, header.biBitCount);
        EXPECT_EQ(static_cast<DWORD>(BI_RGB), header.biCompression);
        // Grey pages carry all 256 entries, while the palette page carries just the 37 in use; a
        // 24-bit DIB has no table.
        const std::uint32_t entries = picture.format == TVX_MONO1 ? 2 : picture.format == TVX_GRAY8 ? 256
                                      : picture.format == TVX_PALETTE8 ? 37 : 0;
        EXPECT_EQ(entries, header.biClrUsed);
        // Rows are rounded up to whole 32-bit units. For the 11 x 7 palette picture that is (88 +
        // 31) / 32 = 3 units or 12 bytes, so the block must be 40 + 4 * 37 + 12 * 7 = 272 bytes.
        const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bits + 31) / 32) * 4;
        ASSERT_EQ(40 + 4 * entries + stride * picture.height, dib.size());
        const std::uint8_t* table = dib.data() + 40;
        for (std::uint32_t i = 0; i < entries; ++i) {
            // Table entries are stored as blue, green, red and a spare byte; they are turned round
            // here to 0xRRGGBB, the form TestPicture uses.
            const std::uint32_t entry = table[4 * i + 2] << 16 | table[4 * i + 1] << 8 | table[4 * i];
            EXPECT_EQ(TestPicture::Entry(picture.format, i), entry) << "entry " << i;
        }
        const std::uint8_t* rows = table + 4 * entries;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            // Picture row y counts from the top but the DIB stores the bottom row first: with 5
            // rows, y = 0 is the fifth row in memory.
            const std::uint8_t* row = rows + (picture.height - 1 - y) * stride;
            for (int x = 0; x < picture.width; ++x) {
                std::uint32_t value;
                // The leftmost pixel is the highest bit of its byte: x = 9 lies in byte 1, bit 6.
                if (bits == 1)
                    value = TestPicture::Entry(picture.format, (row[x / 8] >> (7 - x % 8)) & 1);
                else if (bits == 8)
                    value = TestPicture::Entry(picture.format, row[x]);
                else
                    value = row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
                // Mismatches are counted so that a broken layout gives one failure per picture
                // instead of one per pixel.
                wrong += value != picture.Colour(x, y);
            }
        }
        EXPECT_EQ(0, wrong);
    }
}

TEST(CopyToClipboard, ThePaletteHoldsTheColoursInUse) {
    for (const TestPicture& picture : {kPictures[0], kPictures[2]}) {
        SCOPED_TRACE(FormatName(picture.format));
        Image image(picture);
        EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_PALETTE));
        // The whole list is compared: the palette must be the sole format, with no image beside
        // it.
        EXPECT_EQ(std::vector<UINT>{CF_PALETTE}, Formats());
        ASSERT_TRUE(OpenClipboard(nullptr));
        auto palette = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
        PALETTEENTRY entries[256] = {};
        // The palette handle stays the clipboard's, so its entries are copied out before the
        // clipboard is closed.
        const UINT count = GetPaletteEntries(palette, 0, 256, entries);
        CloseClipboard();
        ASSERT_EQ(picture.format == TVX_MONO1 ? 2u : 37u, count);
        for (UINT i = 0; i < count; ++i) {
            const std::uint32_t rgb = entries[i].peRed << 16 | entries[i].peGreen << 8 | entries[i].peBlue;
            EXPECT_EQ(TestPicture::Entry(picture.format, i), rgb) << "entry " << i;
        }
    }
    // A 24-bit page has no palette to give.
    Image colour(kPictures[3]);
    // The call still succeeds, and the empty flag is still obeyed: the palette left by the loop
    // above is gone afterwards.
    EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(colour.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_PALETTE));
    EXPECT_TRUE(Formats().empty());
}

TEST(CopyToClipboard, AnIndexedPageWithoutColoursInUseHandsOverItsWholeTable) {
    // Raw 8-bit data with no colour count makes a palette page naming none in use.
    const std::uint8_t rows[2][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    Image image;
    ASSERT_EQ(0, TVX(TVX_InsertPageFromMemory)(image.handle(), 0, 4, 2, 3, 0, nullptr, rows, 4));
    EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0,
                                          TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_DIB | TVX_CLIPBOARD_PALETTE));
    // With no count to go by, all 256 entries are written: 40 + 1024 + 8 = 1072 bytes, although
    // the pixels use only indices 0 to 7.
    EXPECT_EQ(40u + 256 * 4 + 2 * 4, ClipboardDib().size());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Given no buffer, GetPaletteEntries returns the size of the palette.
    EXPECT_EQ(256u, GetPaletteEntries(static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)), 0, 0, nullptr));
    CloseClipboard();
}

TEST(CopyToClipboard, NothingIsAskedNothingIsPutAndEmptyingIsAsked) {
    Image image(kPictures[2]);
    // Something has to be on the clipboard first, or the next two calls could not show the
    // difference between leaving it alone and emptying it.
    EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_DIB));
    EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0, 0));
    EXPECT_FALSE(Formats().empty()) << "flags 0 put nothing and take nothing away";
    EXPECT_EQ(0, TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_EMPTY));
    EXPECT_TRUE(Formats().empty());
}

TEST(CopyToClipboard, APageInUseIsRefused) {
    Image image(kPictures[3]);
    // An open DC is what puts the page in use. The clipboard is emptied after that, so that any
    // format found later could only come from the refused copy.
    const TVX_RESULT dc = TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr);
    ASSERT_NE(0, dc);
    EmptyTheClipboard();
    EXPECT_EQ(TVX_PAGE_IN_USE, TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_DIB));
    EXPECT_TRUE(Formats().empty());
    // The DC came back as an integer result, so it is widened and cast to the pointer the release
    // call takes.
    EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image.handle(), 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(dc))));
}

TEST(InsertPageFromClipboard, EveryFormatComesBackThroughTheDib) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        Image source(picture);
        ASSERT_EQ(0, TVX(TVX_CopyToClipboard)(source.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_DIB));
        Image target;
        // The target starts with a 3 x 3 page, a width none of the pictures has, so the page that
        // moved to index 1 can be recognised.
        ASSERT_EQ(0, TVX(TVX_InsertNewPage)(target.handle(), 0, 24, 3, 3, 0));
        EXPECT_EQ(0, TVX(TVX_InsertPageFromClipboard)(target.handle(), 0));
        ASSERT_EQ(2, target.Pages());
        EXPECT_EQ(PictureColours(picture), tvxtest::PageColours(target.handle(), 0));
        // The depth is kept: 8-bit DIBs come back as palette pages.
        EXPECT_EQ(picture.format == TVX_MONO1 ? 2 : picture.format == TVX_RGB24 ? 0 : 256,
                  PaletteSize(target.handle(), 0));
        EXPECT_EQ(3, TVX(TVX_GetPageWidth)(target.handle(), 1)) << "inserted before the page at 0";
        // The clipboard keeps its DIB.
        EXPECT_EQ(0, TVX(TVX_InsertPageFromClipboard)(target.handle(), -1));
        EXPECT_EQ(PictureColours(picture), tvxtest::PageColours(target.handle(), 2));
    }
}

TEST(InsertPageFromClipboard, ABitmapComesBackInColourAndAPaletteAlongsideIsNoHarm) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        Image source(picture);
        ASSERT_EQ(0, TVX(TVX_CopyToClipboard)(source.handle(), 0,
                                              TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_BITMAP | TVX_CLIPBOARD_PALETTE));
        const std::vector<UINT> formats = Formats();
        ASSERT_FALSE(formats.empty());
        // Formats are listed in the order they were put there, so the palette must go before the
        // bitmap. The 24-bit page has no palette and its bitmap leads.
        EXPECT_EQ(picture.format == TVX_RGB24 ? static_cast<UINT>(CF_BITMAP) : static_cast<UINT>(CF_PALETTE),
                  formats.front());
        Image target;
        EXPECT_EQ(0, TVX(TVX_InsertPageFromClipboard)(target.handle(), -1));
        ASSERT_EQ(1, target.Pages());
        // Only colours are compared, not the depth, because a page read from a bitmap need not
        // keep the format of its source.
        EXPECT_EQ(PictureColours(picture), tvxtest::PageColours(target.handle(), 0));
    }
}

TEST(InsertPageFromClipboard, AnEmptyClipboardOrAPaletteAloneGivesNothing) {
    Image image;
    EmptyTheClipboard();
    // An empty clipboard and one with only a palette must give the same error, and neither may add
    // a page to the image, which is checked once at the end.
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_InsertPageFromClipboard)(image.handle(), -1));
    Image palette(kPictures[2]);
    ASSERT_EQ(0, TVX(TVX_CopyToClipboard)(palette.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_PALETTE));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_InsertPageFromClipboard)(image.handle(), -1));
    EXPECT_EQ(0, image.Pages());
}

// A packed DIB: a 40-byte header, `table` and `rows` as they are.
std::vector<std::uint8_t> PackedDib(std::int32_t width, std::int32_t height, std::uint16_t bits,
                                    std::uint32_t compression, std::uint32_t used, const std::vector<std::uint8_t>& table,
                                    const std::vector<std::uint8_t>& rows) {
    // Unset fields stay zero. The height is cast to unsigned bit for bit, so -2 is stored as a
    // negative height, meaning top-down rows. Nothing is checked or padded here: callers pass rows
    // already filled up to 4 bytes, or deliberately wrong sizes.
    std::vector<std::uint8_t> dib(40, 0);
    tvxtest::PutU32(dib, 0, 40);
    tvxtest::PutU32(dib, 4, static_cast<std::uint32_t>(width));
    tvxtest::PutU32(dib, 8, static_cast<std::uint32_t>(height));
    tvxtest::PutU16(dib, 12, 1);
    tvxtest::PutU16(dib, 14, bits);
    tvxtest::PutU32(dib, 16, compression);
    tvxtest::PutU32(dib, 32, used);
    tvxtest::Append(dib, table);
    tvxtest::Append(dib, rows);
    return dib;
}

std::vector<std::uint8_t> Masks565() {
    // Red, green and blue masks for compression 3 (bit fields). They follow the 40-byte header
    // where a colour table would stand, so they are passed as the table.
    std::vector<std::uint8_t> masks(12, 0);
    tvxtest::PutU32(masks, 0, 0xF800);
    tvxtest::PutU32(masks, 4, 0x07E0);
    tvxtest::PutU32(masks, 8, 0x001F);
    return masks;
}

TEST(InsertPageFromClipboard, ForeignDibsAreReadAndShortOrOverfullOnesRefused) {
    const std::vector<std::uint8_t> grey2 = {0x10, 0x10, 0x10, 0, 0xF0, 0xF0, 0xF0, 0};
    // 3 x 2, 8 bits, two colours: rows bottom-up, each 4 bytes.
    const std::vector<std::uint8_t> rows8 = {1, 0, 1, 0, /* top: */ 0, 1, 1, 0};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> dib;
        TVX_RESULT result;
        std::vector<std::uint32_t> colours;  // 0xRRGGBB, top row first
    };
    const std::uint32_t d = 0x101010, l = 0xF0F0F0;
    // Stored first, {1, 0, 1} is the bottom row, so the plain case reads d l l on top; height -2
    // makes it the top row. The run-length bytes mean three of index 1, end of line, two of index
    // 0, one of index 1, end of bitmap. In 5-6-5 the bytes 00 F8 are 0xF800, pure red. The short
    // rows hold 40 of the 80 bytes needed, and the short table 2 of 200 entries. 300 colours are
    // refused even where the table is complete.
    const Case cases[] = {
        {"8 bits", PackedDib(3, 2, 8, 0, 2, grey2, rows8), 0, {d, l, l, l, d, l}},
        {"8 bits top-down", PackedDib(3, -2, 8, 0, 2, grey2, rows8), 0, {l, d, l, d, l, l}},
        {"8 bits run-length", PackedDib(3, 2, 8, 1, 2, grey2, {3, 1, 0, 0, 2, 0, 1, 1, 0, 1}), 0, {d, d, l, l, l, l}},
        {"16 bits 5-6-5", PackedDib(2, 1, 16, 3, 0, Masks565(), {0x00, 0xF8, 0x1F, 0x00}), 0, {0xFF0000, 0x0000FF}},
        {"24 bits", PackedDib(1, 1, 24, 0, 0, {}, {1, 2, 3, 0}), 0, {0x030201}},
        {"rows cut short", PackedDib(20, 4, 8, 0, 2, grey2, std::vector<std::uint8_t>(40, 1)), TVX_INVALID_ARGUMENT, {}},
        {"table cut short", PackedDib(3, 2, 8, 0, 200, grey2, {}), TVX_INVALID_ARGUMENT, {}},
        {"header cut short", [&] {
             std::vector<std::uint8_t> dib = PackedDib(3, 2, 8, 0, 2, grey2, rows8);
             // Thirty bytes end before the colour count at offset 32, while the size field still
             // claims 40.
             dib.resize(30);
             return dib;
         }(), TVX_INVALID_ARGUMENT, {}},
        {"300 colours at 8 bits", PackedDib(1, 1, 8, 0, 300, std::vector<std::uint8_t>(1200, 0), {0, 0, 0, 0}),
         TVX_INVALID_ARGUMENT, {}},
        {"300 colours at 24 bits", PackedDib(1, 1, 24, 0, 300, std::vector<std::uint8_t>(1200, 0), {1, 2, 3, 0}),
         TVX_INVALID_ARGUMENT, {}},
        {"7 bits", PackedDib(1, 1, 7, 0, 0, {}, {0, 0, 0, 0}), TVX_INVALID_ARGUMENT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutDib(c.dib);
        Image image;
        EXPECT_EQ(c.result, TVX(TVX_InsertPageFromClipboard)(image.handle(), -1));
        // A refusal must not leave a half-made page behind.
        EXPECT_EQ(c.result == 0 ? 1 : 0, image.Pages());
        if (c.result == 0) {
            EXPECT_EQ(c.colours, tvxtest::PageColours(image.handle(), 0));
        }
    }
    // The last case leaves a malformed DIB on the clipboard, which later tests should not find.
    EmptyTheClipboard();
}

TEST(Clipboard, RoundsOfEveryFlagLeaveNoGraphicsObjectBehind) {
    auto round = [] {
        for (const TestPicture& picture : kPictures) {
            Image image(picture);
            // Results are ignored in these rounds; only the number of GDI objects matters. The
            // first copy offers every format, the second leaves out the DIB so that the insertion
            // after it has to go through the bitmap.
            TVX(TVX_CopyToClipboard)(image.handle(), 0,
                                     TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_BITMAP | TVX_CLIPBOARD_DIB | TVX_CLIPBOARD_PALETTE);
            TVX(TVX_InsertPageFromClipboard)(image.handle(), -1);
            TVX(TVX_CopyToClipboard)(image.handle(), 0, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_BITMAP | TVX_CLIPBOARD_PALETTE);
            TVX(TVX_InsertPageFromClipboard)(image.handle(), -1);
        }
        EmptyTheClipboard();  // the clipboard owns what it was given until then
    };
    // The first round is a warm-up: objects that are created once and then kept would otherwise be
    // counted as leaks.
    round();
    const int before = tvxtest::GdiObjectCount();
    round();
    EXPECT_EQ(before, tvxtest::GdiObjectCount());
}

// The first list runs each call with the handle under test at a fixed position, the second with a
// varying page. Copies pass flags 0, so even an accepted call leaves the clipboard as it was.
const tvxtest::HandleCallRegistration kClipboardCalls(
    {
        {"TVX_CopyToClipboard", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_CopyToClipboard)(h, 0, 0); }},
        {"TVX_InsertPageFromClipboard", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_InsertPageFromClipboard)(h, 0); }},
    },
    {
        {"TVX_CopyToClipboard", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_CopyToClipboard)(v, page, 0); }},
        {"TVX_InsertPageFromClipboard (position)",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_InsertPageFromClipboard)(v, page + 1); }},
    });

}  // namespace
#endif
