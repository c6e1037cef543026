// The Windows display functions through the exports, against the system's
// own graphics (Wine's GDI works without a display): pages drawn into DIB
// sections and read back, bitmaps in both directions, page device contexts
// drawn on with GDI, and the graphics objects the calls leave behind.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "format_pages.h"
#include "gdi_fixtures.h"
#include "handle_calls.h"
#include "temp_folder.h"
#include "tvx_loader.h"

namespace {

using tvxtest::Canvas;
using tvxtest::GdiObjectCount;
using tvxtest::TestPicture;

// Fills a canvas before drawing, so a pixel left out or drawn outside the rectangle stands out. A
// picture that used this colour itself would hide a missing pixel.
constexpr std::uint32_t kBackground = 0xFF00FF;

// The library answers handles as integers. Going through uint32_t first stops a result with its
// top bit set from being sign-extended: 0x80000010 must not become 0xFFFFFFFF80000010 in a 64-bit
// pointer.
HBITMAP AsBitmap(TVX_RESULT handle) { return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle))); }
HDC AsDc(TVX_RESULT handle) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle))); }

// An image with test pictures as its pages, removed at the end.
class PictureImage {
public:
    PictureImage() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    // Delegates first, so the handle exists before the picture is added, and the picture is page
    // 0.
    explicit PictureImage(const TestPicture& picture) : PictureImage() { Add(picture); }
    // Runs even when a page device context is still open; EveryFunctionOnce leaves one open on
    // purpose to have it closed here.
    ~PictureImage() { TVX(TVX_RemoveImage)(handle_); }
    // A copy would remove the same handle a second time.
    PictureImage(const PictureImage&) = delete;
    PictureImage& operator=(const PictureImage&) = delete;
    void Add(const TestPicture& picture) { EXPECT_TRUE(tvxtest::AddPicture(handle_, picture)); }
    TVX_IMAGE handle() const { return handle_; }

private:
    TVX_IMAGE handle_;
};

// Used for messages only. Any value without a case of its own is called Rgb24, so a new format
// needs a case here.
const char* FormatName(std::int32_t format) {
    switch (format) {
    case TVX_MONO1: return "Mono1";
    case TVX_GRAY8: return "Gray8";
    case TVX_PALETTE8: return "Palette8";
    default: return "Rgb24";
    }
}

// One picture per format, of widths that leave padding at the end of rows.
const TestPicture kPictures[] = {
    {TVX_MONO1, 13, 5}, {TVX_GRAY8, 9, 6}, {TVX_PALETTE8, 11, 7}, {TVX_RGB24, 10, 4},
};

// What the canvas must show after a picture's rectangle (sx, sy, w, h) was
// put at (x, y) at its own size: the picture where both rectangles overlap
// the page and the canvas, the background elsewhere.
void ExpectDrawn(const Canvas& canvas, const TestPicture& picture, int x, int y, int w, int h, int sx, int sy) {
    // Every wrong pixel is counted but just the first five are described, so a completely wrong
    // canvas does not flood the log.
    int wrong = 0;
    for (int cy = 0; cy < canvas.height(); ++cy)
        for (int cx = 0; cx < canvas.width(); ++cx) {
            // Maps a canvas pixel back to the page: with x = 4 and sx = 6, canvas column 5 shows
            // page column 7. Outside the rectangle the result can be negative or past the page.
            const int px = cx - x + sx, py = cy - y + sy;
            const bool inside = cx >= x && cx < x + w && cy >= y && cy < y + h && px >= 0 && px < picture.width &&
                                py >= 0 && py < picture.height;
            // The picture is asked for a colour only when the point lies on it, as px and py may
            // be out of range otherwise.
            const std::uint32_t expected = inside ? picture.Colour(px, py) : kBackground;
            // The count goes up only on a mismatch, because && stops at the first false operand.
            if (canvas.Pixel(cx, cy) != expected && ++wrong <= 5)
                ADD_FAILURE() << FormatName(picture.format) << ": canvas (" << cx << ", " << cy << ") holds " << std::hex
                              << canvas.Pixel(cx, cy) << ", expected " << expected;
        }
    EXPECT_EQ(0, wrong);
}

TEST(Draw, EveryFormatLandsWithItsColours) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        PictureImage image(picture);
        // Checks that the page holds the picture before its drawing is judged. Pixel (3, 2) exists
        // in all four pictures, the smallest of which are 9 wide or 4 high.
        ASSERT_EQ(picture.Colour(3, 2), tvxtest::PageColours(image.handle(), 0)[2 * picture.width + 3]);
        // With the picture at (2, 3) this leaves a margin on all four sides, 2 columns on the left
        // and 3 pixels elsewhere, where drawing too far would show.
        Canvas canvas(picture.width + 5, picture.height + 6, kBackground);
        ASSERT_TRUE(canvas.valid());
        EXPECT_EQ(0, TVX(TVX_Draw)(image.handle(), 0, canvas.dc(), 2, 3, picture.width, picture.height, 0, 0));
        ExpectDrawn(canvas, picture, 2, 3, picture.width, picture.height, 0, 0);
    }
}

TEST(Draw, PartsOfThePageLandWhereAskedAndCount) {
    struct Part {
        // Target position, size, and source position; there is one size because nothing is scaled.
        int x, y, w, h, sx, sy;
    };
    // Windows answers the rows of the whole page for every one of these,
    // which is why a part counts as drawn.
    const Part parts[] = {
        {0, 0, 3, 2, 0, 0},    // top-left corner
        {4, 1, 5, 3, 6, 4},    // bottom-right corner
        {1, 2, 1, 1, 10, 6},   // the last pixel
        {0, 0, 12, 1, 0, 3},   // one middle row
        {2, 2, 4, 20, 3, 2},   // rows past the page's bottom are clipped
        {3, 0, 20, 2, 8, 1},   // columns past the page's right edge
    };
    const TestPicture picture{TVX_PALETTE8, 11, 7};
    PictureImage image(picture);
    for (const Part& p : parts) {
        SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h) + " from " + std::to_string(p.sx) + "," +
                     std::to_string(p.sy));
        // A new canvas for each part, so nothing drawn by an earlier one can pass for this one.
        Canvas canvas(16, 12, kBackground);
        // Parts reaching past the page still answer 0. For 4 x 20 from (3, 2), page rows 2 to 6
        // land on canvas rows 2 to 6 and the other 15 rows asked for leave the background alone.
        EXPECT_EQ(0, TVX(TVX_Draw)(image.handle(), 0, canvas.dc(), p.x, p.y, p.w, p.h, p.sx, p.sy));
        ExpectDrawn(canvas, picture, p.x, p.y, p.w, p.h, p.sx, p.sy);
    }
}

TEST(Draw, NothingDrawnFailsAndAPageInUseIsDrawnFromItsPixels) {
    const TestPicture picture{TVX_RGB24, 6, 4};
    PictureImage image(picture);
    // With a null device no rows are drawn, and that is reported as a failure rather than 0.
    EXPECT_EQ(TVX_DRAW_FAILED, TVX(TVX_Draw)(image.handle(), 0, nullptr, 0, 0, 6, 4, 0, 0));
    HDC pageDc = AsDc(TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr));
    ASSERT_NE(nullptr, pageDc);
    // What the host draws stays in the device context until it is released.
    RECT all{0, 0, 6, 4};
    // Turns the whole lent copy black. If the draw below read the device context instead of the
    // page's own pixels, the canvas would be black too.
    FillRect(pageDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Canvas canvas(8, 6, kBackground);
    EXPECT_EQ(0, TVX(TVX_Draw)(image.handle(), 0, canvas.dc(), 1, 1, 6, 4, 0, 0));
    ExpectDrawn(canvas, picture, 1, 1, 6, 4, 0, 0);
    // The device context is given back before the image goes, after the comparison, because
    // releasing it makes the host's drawing the page.
    EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image.handle(), 0, pageDc));
}

TEST(StretchDraw, ASubRectangleIsScaledAndTheStretchModeRestored) {
    const TestPicture picture{TVX_RGB24, 10, 8};
    PictureImage image(picture);
    struct Case {
        // Target rectangle first, then the source rectangle with its own size; the two sizes set
        // the scale for each direction separately.
        int x, y, w, h, sx, sy, sw, sh;
    };
    const Case cases[] = {
        {1, 2, 8, 6, 3, 1, 4, 3},    // twice the size
        {0, 0, 5, 4, 0, 0, 10, 8},   // half the size
        {2, 1, 12, 3, 7, 5, 3, 3},   // 4 x 1: a strip from the bottom-right part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        Canvas canvas(16, 12, kBackground);
        // HALFTONE averages neighbouring pixels. A call that drew in the canvas's own mode would
        // produce blends that match no source pixel, and one that set its mode without restoring
        // it fails the next check.
        SetStretchBltMode(canvas.dc(), HALFTONE);
        EXPECT_EQ(0, TVX(TVX_StretchDraw)(image.handle(), 0, canvas.dc(), c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh));
        EXPECT_EQ(HALFTONE, GetStretchBltMode(canvas.dc()));
        int wrong = 0;
        for (int cy = 0; cy < canvas.height(); ++cy)
            for (int cx = 0; cx < canvas.width(); ++cx) {
                const bool inside = cx >= c.x && cx < c.x + c.w && cy >= c.y && cy < c.y + c.h;
                // Whole pixels, no blend: a target pixel holds one of the
                // source pixels that fall on it (enlarged: the one it lies
                // in; shrunk: one of its block, which one is the system's
                // choice).
                bool fits = false;
                // Outside the target nothing may have changed.
                if (!inside) {
                    fits = canvas.Pixel(cx, cy) == kBackground;
                } else {
                    const int dx = cx - c.x, dy = cy - c.y;
                    // The source rows touched by target row dy run from dy * sh / h rounded down
                    // to (dy + 1) * sh / h rounded up, the end excluded. From 3 rows to 6, dy = 3
                    // gives just row 1; from 8 to 4, dy = 1 gives rows 2 and 3. Columns work the
                    // same way.
                    for (int py = c.sy + dy * c.sh / c.h; py < c.sy + ((dy + 1) * c.sh + c.h - 1) / c.h; ++py)
                        for (int px = c.sx + dx * c.sw / c.w; px < c.sx + ((dx + 1) * c.sw + c.w - 1) / c.w; ++px)
                            fits = fits || canvas.Pixel(cx, cy) == picture.Colour(px, py);
                }
                // As in ExpectDrawn, all misfits count and five are described.
                if (!fits && ++wrong <= 5)
                    ADD_FAILURE() << "(" << cx << ", " << cy << ") holds " << std::hex << canvas.Pixel(cx, cy);
            }
        EXPECT_EQ(0, wrong);
    }
}

TEST(StretchDraw, EqualSizesDrawLikeDraw) {
    const TestPicture picture{TVX_MONO1, 9, 5};
    PictureImage image(picture);
    Canvas canvas(12, 8, kBackground);
    SetStretchBltMode(canvas.dc(), BLACKONWHITE);
    // Source and target are both 4 x 3, so the result can be compared pixel for pixel, with no
    // choice left to the system.
    EXPECT_EQ(0, TVX(TVX_StretchDraw)(image.handle(), 0, canvas.dc(), 2, 1, 4, 3, 5, 2, 4, 3));
    ExpectDrawn(canvas, picture, 2, 1, 4, 3, 5, 2);
    EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(canvas.dc()));
    // Only the drawing path reports a device that drew nothing.
    EXPECT_EQ(TVX_DRAW_FAILED, TVX(TVX_StretchDraw)(image.handle(), 0, nullptr, 0, 0, 9, 5, 0, 0, 9, 5));
    // 18 x 10 from 9 x 5 needs scaling, so this takes the stretching path, unlike the equal sizes
    // in the call before.
    EXPECT_EQ(0, TVX(TVX_StretchDraw)(image.handle(), 0, nullptr, 0, 0, 18, 10, 0, 0, 9, 5));
}

// The pixels of a bitmap as 0xRRGGBB, top row first, through GetDIBits.
std::vector<std::uint32_t> BitmapColours(HBITMAP bitmap, int width, int height) {
    // Zeroed, which also leaves the compression field at BI_RGB, the plain uncompressed layout.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for the top row first; a positive one would give the rows from the
    // bottom up.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits there is no colour table to make room for and no padding after a row, so width *
    // height values hold the whole bitmap.
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Too few rows, or a failed call, gives an empty result, so the comparison fails instead of
    // looking at pixels never written.
    if (rows != height) pixels.clear();
    // Read as a little-endian number, the bytes blue, green and red give 0xRRGGBB. The fourth byte
    // is no part of the colour and is dropped.
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Row by row from the top, the order that BitmapColours and the comparisons with PageColours use.
std::vector<std::uint32_t> PictureColours(const TestPicture& picture) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) colours.push_back(picture.Colour(x, y));
    return colours;
}

int BitmapDepth(HBITMAP bitmap) {
    // Stays zero if the handle is no bitmap, so the depth comes out as 0 and matches no expected
    // value.
    BITMAP record{};
    GetObjectA(bitmap, sizeof record, &record);
    return record.bmBitsPixel * record.bmPlanes;
}

TEST(Bitmaps, PagesBecomeBitmapsOfTheDevicesFormat) {
    Canvas deep(1, 1);
    // Kept for the whole loop, since each picture needs a one-bit device, and deleted after it.
    HDC memory = CreateCompatibleDC(nullptr);  // holds its 1 x 1 one-bit bitmap
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        PictureImage image(picture);
        // The screen (a null dc) and a device holding a 32-bit DIB section.
        for (HDC dc : {static_cast<HDC>(nullptr), deep.dc()}) {
            HBITMAP bitmap = AsBitmap(TVX(TVX_CreateHBITMAPFromPage)(image.handle(), 0, dc));
            ASSERT_NE(nullptr, bitmap);
            // For the null device this expects a screen of 32 bits per pixel; for the canvas the
            // depth comes from its DIB section.
            EXPECT_EQ(32, BitmapDepth(bitmap));
            EXPECT_EQ(PictureColours(picture), BitmapColours(bitmap, picture.width, picture.height));
            // DeleteObject answers 0 for a dead handle or one still selected into a device
            // context, so success shows the bitmap was handed over free.
            EXPECT_NE(0, DeleteObject(bitmap)) << "the host owns the bitmap";
        }
        // A fresh memory device context makes one-bit bitmaps.
        HBITMAP mono = AsBitmap(TVX(TVX_CreateHBITMAPFromPage)(image.handle(), 0, memory));
        ASSERT_NE(nullptr, mono);
        // The depth is all that is checked here, because two colours cannot hold most of these
        // pictures.
        EXPECT_EQ(1, BitmapDepth(mono));
        DeleteObject(mono);
    }
    DeleteDC(memory);
}

// A DIB section of the depth holding the colour of (x, y) given by `colour`
// (0xRRGGBB) at 16 and more bits, or by `index` into `table` below.
struct SectionRecipe {
    int bitCount;
    int width, height;
    // Left empty at 24 and 32 bits. At 1, 4 and 8 bits it needs at least one entry, as
    // SectionIndex divides by its size.
    std::vector<std::uint32_t> table;  // 0xRRGGBB entries for 1, 4 and 8 bits
};

std::uint32_t SectionIndex(const SectionRecipe& r, int x, int y) {
    // Different steps in x and y keep rows and columns from looking alike. With two entries this
    // is a chequerboard; with 16, the first row runs 0, 5, 10, 15, 4.
    return static_cast<std::uint32_t>(x * 5 + y * 3) % static_cast<std::uint32_t>(r.table.size());
}
std::uint32_t SectionColour(const SectionRecipe& r, int x, int y) {
    // Up to 8 bits a pixel can show only what the table holds, so the colour goes through the same
    // index that MakeSection stores.
    if (r.bitCount <= 8) return r.table[SectionIndex(r, x, y)];
    // Each channel depends on the position in its own way, so swapped channels or rows show up.
    // Green wraps in the tallest recipe: row 5 gives 259, kept as 3.
    return static_cast<std::uint32_t>((x * 40) & 0xFF) << 16 | static_cast<std::uint32_t>((y * 50 + 9) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x + y) * 21 & 0xFF);
}

HBITMAP MakeSection(const SectionRecipe& r) {
    // Room for the header and 256 entries, the most that an 8-bit bitmap can have, whatever the
    // recipe uses.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = r.width;
    // Negative, so row 0 comes first in memory and y * stride below finds row y.
    header->biHeight = -r.height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(r.bitCount);
    // Tells GDI how many entries are filled in, such as 20 of a possible 256; it is 0 for the
    // depths without a table.
    header->biClrUsed = static_cast<DWORD>(r.table.size());
    auto* quads = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // RGBQUAD starts with blue, which is the low byte of 0xRRGGBB, so the bytes go in from the
    // lowest up.
    for (std::size_t i = 0; i < r.table.size(); ++i)
        quads[i] = RGBQUAD{static_cast<BYTE>(r.table[i]), static_cast<BYTE>(r.table[i] >> 8),
                           static_cast<BYTE>(r.table[i] >> 16), 0};
    // CreateDIBSection sets this to the pixels' memory, which belongs to the bitmap and goes when
    // the bitmap is deleted.
    std::uint8_t* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                       reinterpret_cast<void**>(&bits), nullptr, 0);
    if (!section) return nullptr;
    // Rows are padded to whole groups of 4 bytes: 13 pixels of 1 bit take 4 bytes, and 5 pixels of
    // 24 bits take 16, of which 15 are used.
    const int stride = ((r.width * r.bitCount + 31) / 32) * 4;
    for (int y = 0; y < r.height; ++y) {
        std::uint8_t* row = bits + y * stride;
        for (int x = 0; x < r.width; ++x) {
            const std::uint32_t index = r.bitCount <= 8 ? SectionIndex(r, x, y) : 0;
            const std::uint32_t c = SectionColour(r, x, y);
            switch (r.bitCount) {
            // The leftmost pixel is the top bit: x = 9 is bit 6 of byte 1. The bits are ORed in,
            // which counts on the new section starting as zeros.
            case 1: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
            // Two pixels share a byte, the left one in the high half.
            case 4: row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<std::uint8_t>(index); break;
            case 24:
            case 32: {
                std::uint8_t* p = row + x * (r.bitCount / 8);
                // Blue, green, red in memory; at 32 bits the fourth byte is left as it was.
                p[0] = static_cast<std::uint8_t>(c);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c >> 16);
                break;
            }
            default: break;
            }
        }
    }
    // The pixels were written straight to memory, so GDI's batch of pending calls is emptied
    // before the bitmap is used through GDI.
    GdiFlush();
    return section;
}

TEST(Bitmaps, BitmapsOfEveryDepthBecomePages) {
    std::vector<std::uint32_t> sixteen, twenty;
    // No channel carries into the next, even at entry 15, so the sixteen colours are all
    // different; entry 2 is 0x21180F.
    for (std::uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x0F0B07u + 0x030201u);
    for (std::uint32_t i = 0; i < 20; ++i) twenty.push_back((i * 12) << 16 | (255 - i * 9) << 8 | (i * 5 + 40));
    // The second one-bit recipe has two colours other than black and white, so a page that fell
    // back on those would fail. The 4-bit one is expected as an 8-bit palette page.
    const struct {
        SectionRecipe recipe;
        std::int32_t format;
    } cases[] = {
        {{1, 13, 4, {0x000000, 0xFFFFFF}}, TVX_MONO1},
        {{1, 9, 3, {0x336699, 0xCC9933}}, TVX_MONO1},
        {{4, 7, 5, sixteen}, TVX_PALETTE8},
        {{8, 11, 6, twenty}, TVX_PALETTE8},
        {{24, 5, 7, {}}, TVX_RGB24},
        {{32, 6, 3, {}}, TVX_RGB24},
    };
    for (const auto& c : cases) {
        const SectionRecipe& r = c.recipe;
        SCOPED_TRACE(std::to_string(r.bitCount) + " bits, " + std::to_string(r.width) + " wide");
        HBITMAP section = MakeSection(r);
        ASSERT_NE(nullptr, section);
        PictureImage image;
        ASSERT_TRUE(image.handle());
        EXPECT_EQ(0, TVX(TVX_InsertPageFromHBITMAP)(image.handle(), -1, section, nullptr));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image.handle()));
        EXPECT_EQ(r.width, TVX(TVX_GetPageWidth)(image.handle(), 0));
        EXPECT_EQ(r.height, TVX(TVX_GetPageHeight)(image.handle(), 0));
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) expected.push_back(SectionColour(r, x, y));
        // Compared with the recipe's own formula and not with the bitmap read back, so a slip in
        // MakeSection would show as well.
        EXPECT_EQ(expected, tvxtest::PageColours(image.handle(), 0));
        // The page's format, as its palette shows: 2 entries, 256, or none.
        std::int32_t entries = 256;
        std::vector<std::uint32_t> table(256);
        EXPECT_EQ(0, TVX(TVX_GetPalette)(image.handle(), 0, table.data(), &entries));
        EXPECT_EQ(c.format == TVX_MONO1 ? 2 : c.format == TVX_PALETTE8 ? 256 : 0, entries);
        // Success shows the handle was still live after the insertion.
        EXPECT_NE(0, DeleteObject(section)) << "the host keeps its bitmap";
    }
}

TEST(Bitmaps, APageGoesToABitmapAndBackUnchanged) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        PictureImage image(picture);
        HBITMAP bitmap = AsBitmap(TVX(TVX_CreateHBITMAPFromPage)(image.handle(), 0, nullptr));
        ASSERT_NE(nullptr, bitmap);
        // Inserted at position 0, the copy becomes page 0 and moves the original to page 1.
        EXPECT_EQ(0, TVX(TVX_InsertPageFromHBITMAP)(image.handle(), 0, bitmap, nullptr));
        // Deleted before the pages are compared, so the new page must hold its own pixels.
        DeleteObject(bitmap);
        ASSERT_EQ(2, TVX(TVX_GetPagesCount)(image.handle()));
        EXPECT_EQ(tvxtest::PageColours(image.handle(), 1), tvxtest::PageColours(image.handle(), 0));
    }
}

// Four handles that could be mistaken for a bitmap: null, a bitmap already deleted, and two live
// objects of other kinds. The page count shows that a refusal inserts nothing.
TEST(Bitmaps, HandlesThatAreNoLiveBitmapAreRefused) {
    PictureImage image(TestPicture{TVX_RGB24, 4, 4});
    HBITMAP deleted = CreateCompatibleBitmap(GetDC(nullptr), 4, 4);
    DeleteObject(deleted);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HDC memory = CreateCompatibleDC(nullptr);
    for (HGDIOBJ handle : {static_cast<HGDIOBJ>(nullptr), static_cast<HGDIOBJ>(deleted), static_cast<HGDIOBJ>(pen),
                           static_cast<HGDIOBJ>(memory)}) {
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_InsertPageFromHBITMAP)(image.handle(), 0, handle, nullptr)) << handle;
        EXPECT_EQ(1, TVX(TVX_GetPagesCount)(image.handle()));
    }
    DeleteObject(pen);
    DeleteDC(memory);
}

TEST(PageDeviceContext, WhatTheHostDrawsBecomesThePage) {
    // Palette colours that GDI finds exactly in the page's table.
    const std::uint32_t fill = TestPicture::Entry(TVX_PALETTE8, 5), line = TestPicture::Entry(TVX_PALETTE8, 9);
    for (const TestPicture& picture : {TestPicture{TVX_RGB24, 12, 9}, TestPicture{TVX_PALETTE8, 12, 9}}) {
        SCOPED_TRACE(FormatName(picture.format));
        PictureImage image(picture);
        const TVX_RESULT opened = TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr);
        HDC dc = AsDc(opened);
        ASSERT_NE(nullptr, dc);
        // A second request while the page is lent answers the same handle instead of making
        // another device context.
        EXPECT_EQ(opened, TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr)) << "one device context per page";

        // The entries are 0xRRGGBB while RGB takes red first and stores it in the low byte, so the
        // channels are taken apart by hand.
        HBRUSH brush = CreateSolidBrush(RGB(fill >> 16, (fill >> 8) & 0xFF, fill & 0xFF));
        RECT box{2, 1, 6, 4};  // columns 2 to 5, rows 1 to 3
        FillRect(dc, &box, brush);
        DeleteObject(brush);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(line >> 16, (line >> 8) & 0xFF, line & 0xFF));
        // The old pen is kept and selected again later, because a pen cannot be deleted while a
        // device context holds it.
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, 0, 7, nullptr);
        // LineTo leaves out its end point, so the line has to aim at column 12 to colour column
        // 11.
        LineTo(dc, 12, 7);  // row 7, every column
        SelectObject(dc, oldPen);
        DeleteObject(pen);

        // Meanwhile the page is refused.
        EXPECT_EQ(TVX_PAGE_IN_USE, TVX(TVX_SetPixel)(image.handle(), 0, 0, 0, 0));
        EXPECT_EQ(-1, TVX(TVX_GetPixel)(image.handle(), 0, 0, 0));
        EXPECT_EQ(0, TVX(TVX_CreateHBITMAPFromPage)(image.handle(), 0, nullptr));
        // A device context that is not the page's, or null, is refused and leaves the right one
        // open; the release with dc below still works.
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReleasePageDC)(image.handle(), 0, GetDC(nullptr)));
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReleasePageDC)(image.handle(), 0, nullptr));

        // Here the host's drawing goes into the page. On the palette page this needs colours from
        // its table, which is why fill and line are taken from there.
        EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image.handle(), 0, dc));
        const std::vector<std::uint32_t> colours = tvxtest::PageColours(image.handle(), 0);
        ASSERT_EQ(static_cast<std::size_t>(12 * 9), colours.size());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                // The box covers rows 1 to 3 and the line row 7, so no pixel belongs to both and
                // the order of these tests does not matter.
                const std::uint32_t expected =
                    y == 7 ? line : (x >= 2 && x < 6 && y >= 1 && y < 4) ? fill : picture.Colour(x, y);
                EXPECT_EQ(expected, colours[static_cast<std::size_t>(y * 12 + x)]) << x << ", " << y;
            }
        // Released, the page is the library's again.
        EXPECT_EQ(0, TVX(TVX_SetPixel)(image.handle(), 0, 0, 0, 0));
        EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image.handle(), 0, nullptr)) << "nothing open, nothing given";
        // Once released, the old handle is refused, unlike the null in the line before, which is
        // accepted when nothing is open.
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReleasePageDC)(image.handle(), 0, dc));
    }
}

// Lending must lose nothing by itself: a page released with nothing drawn has to come back with
// the same colours in every format.
TEST(PageDeviceContext, EveryFormatIsLentWithItsPixelsAndColours) {
    for (const TestPicture& picture : kPictures) {
        SCOPED_TRACE(FormatName(picture.format));
        PictureImage image(picture);
        HDC dc = AsDc(TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr));
        ASSERT_NE(nullptr, dc);
        // The device context shows the page: copied out of it, it is the picture.
        Canvas canvas(picture.width, picture.height, kBackground);
        // Copying with GDI reads the device context as a host would, instead of asking the library
        // for the pixels.
        ASSERT_TRUE(BitBlt(canvas.dc(), 0, 0, picture.width, picture.height, dc, 0, 0, SRCCOPY));
        ExpectDrawn(canvas, picture, 0, 0, picture.width, picture.height, 0, 0);
        EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image.handle(), 0, dc));
        EXPECT_EQ(PictureColours(picture), tvxtest::PageColours(image.handle(), 0)) << "nothing drawn, nothing changed";
    }
}

// Creates a page device context and a bitmap of every format, draws and
// stretches, and puts bitmaps back as pages; everything is given back.
void EveryFunctionOnce() {
    // Results are not checked, since this is run for the objects it makes and the other tests
    // check the answers.
    PictureImage image;
    for (const TestPicture& picture : kPictures) image.Add(picture);
    Canvas canvas(20, 20);
    // Pages 0 to 3 are the four pictures. The bitmaps inserted in the loop go to the end, so these
    // numbers keep their meaning.
    for (int32_t page = 0; page < 4; ++page) {
        TVX(TVX_Draw)(image.handle(), page, canvas.dc(), 0, 0, 5, 5, 0, 0);
        TVX(TVX_StretchDraw)(image.handle(), page, canvas.dc(), 0, 0, 20, 20, 0, 0, 4, 4);
        HBITMAP bitmap = AsBitmap(TVX(TVX_CreateHBITMAPFromPage)(image.handle(), page, nullptr));
        TVX(TVX_InsertPageFromHBITMAP)(image.handle(), -1, bitmap, nullptr);
        DeleteObject(bitmap);
        HDC dc = AsDc(TVX(TVX_CreatePageDC)(image.handle(), page, canvas.dc()));
        Rectangle(dc, 0, 0, 3, 3);
        TVX(TVX_ReleasePageDC)(image.handle(), page, dc);
    }
    // A device context still open when its page and image go.
    TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr);
    // Takes page 0 away while it is lent. The next page moves up to 0 and is lent in its turn, to
    // be closed when the image is removed at the end of the function.
    TVX(TVX_RemovePage)(image.handle(), 0);
    TVX(TVX_CreatePageDC)(image.handle(), 0, nullptr);
}

TEST(GraphicsObjects, NoneIsLeftBehind) {
    EveryFunctionOnce();  // the system makes its own objects on first use
    const int before = GdiObjectCount();
    // A counter that always answered 0 would make the comparison below pass for no reason.
    ASSERT_GT(before, 0);
    EveryFunctionOnce();
    EXPECT_EQ(before, GdiObjectCount());
}

// Tests the counter itself: the other tests in this group mean something only if it rises and
// falls with real objects.
TEST(GraphicsObjects, TheCountSeesObjectsComeAndGo) {
    const int before = GdiObjectCount();
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 2, 2);
    EXPECT_EQ(before + 2, GdiObjectCount());
    DeleteObject(pen);
    DeleteObject(bitmap);
    EXPECT_EQ(before, GdiObjectCount());
}

TEST(GraphicsObjects, RemovingAPageOrImageInUseClosesItsDeviceContext) {
    const struct {
        const char* how;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*remove)(TVX_IMAGE image);
    } removals[] = {
        {"page", [](TVX_IMAGE image) { EXPECT_EQ(0, TVX(TVX_RemovePage)(image, 1)); }},
        {"every page", [](TVX_IMAGE image) { EXPECT_EQ(0, TVX(TVX_RemovePage)(image, -1)); }},
        {"image", [](TVX_IMAGE image) { EXPECT_EQ(0, TVX(TVX_RemoveImage)(image)); }},
    };
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal.how);
        TVX_IMAGE image = TVX(TVX_CreateEmptyImage)();
        ASSERT_TRUE(tvxtest::AddPicture(image, TestPicture{TVX_RGB24, 8, 8}));
        ASSERT_TRUE(tvxtest::AddPicture(image, TestPicture{TVX_PALETTE8, 8, 8}));
        // Taken after the pages are added, so the difference is what lending page 1 costs.
        const int before = GdiObjectCount();
        HDC dc = AsDc(TVX(TVX_CreatePageDC)(image, 1, nullptr));
        ASSERT_NE(nullptr, dc);
        EXPECT_EQ(before + 2, GdiObjectCount()) << "a memory device context and a DIB section";
        removal.remove(image);
        EXPECT_EQ(before, GdiObjectCount());
        // GetObjectType answers 0 for a handle that is no longer valid.
        EXPECT_EQ(0, GetObjectType(dc)) << "the device context is deleted";
        // Frees the image left by the two page cases. In the image case it is already gone, so the
        // answer is ignored.
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(GraphicsObjects, UnloadingTheLibraryClosesOpenDeviceContexts) {
    // A second copy of the library, loaded and unloaded by this test alone.
    tvxtest::TempFolder folder;
    const std::string copy = folder.PathOf("tvx_core_unload.dll");
    std::error_code error;
    // The copy needs a path of its own: loading the library already in use would just raise its
    // reference count, and FreeLibrary would then not unload it.
    std::filesystem::copy_file(tvxtest::LibraryFolder() + "tvx_core.dll", copy, error);
    ASSERT_FALSE(error) << error.message();
    const int before = GdiObjectCount();
    HMODULE library = LoadLibraryA(copy.c_str());
    ASSERT_NE(nullptr, library);
    // Every call here must go through the copy's own functions. The TVX macro would reach the
    // library the other tests use, which stays loaded.
    auto find = [library](const char* name) { return reinterpret_cast<void*>(GetProcAddress(library, name)); };
    auto create = reinterpret_cast<decltype(&TVX_CreateEmptyImage)>(find("TVX_CreateEmptyImage"));
    auto insert = reinterpret_cast<decltype(&TVX_InsertNewPage)>(find("TVX_InsertNewPage"));
    auto lend = reinterpret_cast<decltype(&TVX_CreatePageDC)>(find("TVX_CreatePageDC"));
    ASSERT_TRUE(create && insert && lend);
    const TVX_IMAGE image = create();
    ASSERT_EQ(0, insert(image, 0, 24, 16, 16, 0x123456));
    ASSERT_EQ(0, insert(image, 1, 1, 16, 16, 0));
    ASSERT_NE(0, lend(image, 0, nullptr));
    ASSERT_NE(0, lend(image, 1, nullptr));
    // Two lent pages with a memory device context and a DIB section each.
    EXPECT_EQ(before + 4, GdiObjectCount());
    ASSERT_TRUE(FreeLibrary(library));
    // Nothing was released or removed by hand, so unloading alone must have deleted all four
    // objects.
    EXPECT_EQ(before, GdiObjectCount());
}

HBITMAP SmallBitmap() {
    // Made on the first call and shared by all later ones, which works because an insertion leaves
    // the host's bitmap alone. No pixels are given; it just has to be a live bitmap.
    static HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
    return bitmap;
}

// Turns an answer of 0 into the refusal that other functions report by code. A nonzero handle
// becomes a different error, so a call that succeeded where a refusal is due cannot pass for one.
TVX_RESULT ZeroIsRefused(TVX_RESULT handle) { return handle == 0 ? TVX_INVALID_ARGUMENT : TVX_FAILED_GENERIC; }

// In the first list the page is 0 and the handle is under test; in the second the page comes from
// the caller, and the insertion gets page + 1 as its position. Each canvas is made inside its
// lambda, so no device exists until the call runs.
const tvxtest::HandleCallRegistration kWindowsCalls(
    {
        {"TVX_Draw", [](TVX_IMAGE h, TVX_IMAGE) {
             Canvas canvas(2, 2);
             return TVX(TVX_Draw)(h, 0, canvas.dc(), 0, 0, 2, 2, 0, 0);
         }},
        {"TVX_StretchDraw", [](TVX_IMAGE h, TVX_IMAGE) {
             Canvas canvas(4, 4);
             // 2 x 2 to 4 x 4 on purpose: with equal sizes this would take the same path as
             // TVX_Draw.
             return TVX(TVX_StretchDraw)(h, 0, canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2);
         }},
        // The two that answer handles answer 0 for every failure.
        {"TVX_CreateHBITMAPFromPage",
         [](TVX_IMAGE h, TVX_IMAGE) { return ZeroIsRefused(TVX(TVX_CreateHBITMAPFromPage)(h, 0, nullptr)); }},
        {"TVX_CreatePageDC", [](TVX_IMAGE h, TVX_IMAGE) { return ZeroIsRefused(TVX(TVX_CreatePageDC)(h, 0, nullptr)); }},
        {"TVX_InsertPageFromHBITMAP",
         [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_InsertPageFromHBITMAP)(h, 0, SmallBitmap(), nullptr); }},
        {"TVX_ReleasePageDC", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ReleasePageDC)(h, 0, nullptr); }},
    },
    {
        {"TVX_Draw", [](TVX_IMAGE v, TVX_IMAGE page) {
             Canvas canvas(2, 2);
             return TVX(TVX_Draw)(v, page, canvas.dc(), 0, 0, 2, 2, 0, 0);
         }},
        {"TVX_StretchDraw", [](TVX_IMAGE v, TVX_IMAGE page) {
             Canvas canvas(4, 4);
             return TVX(TVX_StretchDraw)(v, page, canvas.dc(), 0, 0, 4, 4, 0, 0, 2, 2);
         }},
        {"TVX_CreateHBITMAPFromPage",
         [](TVX_IMAGE v, TVX_IMAGE page) { return ZeroIsRefused(TVX(TVX_CreateHBITMAPFromPage)(v, page, nullptr)); }},
        {"TVX_CreatePageDC",
         [](TVX_IMAGE v, TVX_IMAGE page) { return ZeroIsRefused(TVX(TVX_CreatePageDC)(v, page, nullptr)); }},
        {"TVX_InsertPageFromHBITMAP (position)",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_InsertPageFromHBITMAP)(v, page + 1, SmallBitmap(), nullptr); }},
        {"TVX_ReleasePageDC", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ReleasePageDC)(v, page, nullptr); }},
    });

}  // namespace
#endif
