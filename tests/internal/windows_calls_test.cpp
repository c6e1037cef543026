// Inside the Windows display calls: pages without pixels, the header a page
// made from a bitmap carries, memory running out half-way, and a page
// device context whose page no longer matches its DIB section.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>

#include "frame/allocator.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page.h"
#include "page_builders.h"

namespace {

using tvx::Library;
using tvx::Page;

// Drives the library's GDI entry points on small images and checks result codes, header fields and
// bytes. TestImage owns one library handle and removes the image in its destructor, so the
// references given out by page() and Add() end with it. PixelPage and Section supply the two kinds
// of input, a page built in memory and a GDI bitmap, while MemoryDc is the target to draw on.
// Where a test makes allocations fail through MemFailAfter, it sets the count back to -1 before it
// checks anything.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    Page& Add(Page* page) {
        EXPECT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page));
        return *page;
    }

private:
    tvx::ImageHandle handle_;
};

// The seed comes from the size, so a 7 by 5 page starts from 7 * 31 + 5 = 222 and holds the same
// pixels in each run. The tests pass the bare pointer straight to TestImage::Add and never delete
// it themselves.
Page* PixelPage(std::int32_t format, std::int32_t width, std::int32_t height) {
    auto* page = new Page();
    tvxtest::Shape(*page, format, width, height);
    tvxtest::Lcg rng(static_cast<std::uint32_t>(width * 31 + height));
    tvxtest::FillRandom(*page, rng);
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    return page;
}

struct MemoryDc {
    // A new memory DC has a one by one pixel bitmap selected, so the draws are clipped to almost
    // nothing. The tests that use it therefore look at result codes, not at what was drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(dc); }
};

TEST(WindowsCalls, APageWithoutPixelsIsNotHandedToWindows) {
    TestImage image;
    image.Add(new Page());
    MemoryDc memory;
    EXPECT_EQ(tvx::Failed, Library().Draw(image.handle(), 0, memory.dc, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(tvx::Failed, Library().StretchDraw(image.handle(), 0, memory.dc, {0, 0, 4, 4}, {0, 0, 4, 4}));
    // Twice the size this time: the call above has equal rectangles, so both the unscaled and the
    // scaled case must refuse the page.
    EXPECT_EQ(tvx::Failed, Library().StretchDraw(image.handle(), 0, memory.dc, {0, 0, 8, 8}, {0, 0, 4, 4}));
    // This call and the next return a handle as their result, so a refusal shows as 0 and not as
    // Failed.
    EXPECT_EQ(0, Library().CreateHBITMAPFromPage(image.handle(), 0, nullptr));
    EXPECT_EQ(0, Library().CreatePageDC(image.handle(), 0, nullptr));
    EXPECT_EQ(nullptr, image.page(0).dc);
    EXPECT_EQ(tvx::Failed, Library().CopyToClipboard(image.handle(), 0, 0));
}

TEST(WindowsCalls, TheHeaderIsHandedTopDownOnlyForTheCall) {
    TestImage image;
    Page& page = image.Add(PixelPage(tvx::kPalette8, 7, 5));
    const tvx::DibHeader before = page.header;
    MemoryDc memory;
    EXPECT_EQ(tvx::kOk, Library().Draw(image.handle(), 0, memory.dc, 0, 0, 7, 5, 0, 0));
    // The null DC makes the draw fail after a good one; the comparison at the end thus covers the
    // failing path too.
    EXPECT_EQ(tvx::DrawFailed, Library().Draw(image.handle(), 0, nullptr, 0, 0, 7, 5, 0, 0));
    EXPECT_EQ(tvx::kOk, Library().StretchDraw(image.handle(), 0, memory.dc, {0, 0, 14, 10}, {0, 0, 7, 5}));
    const tvx::ResultCode bitmap = Library().CreateHBITMAPFromPage(image.handle(), 0, nullptr);
    EXPECT_NE(0, bitmap);
    // The caller owns the bitmap. Its handle arrives as a ResultCode and goes through uint32_t
    // first, so that widening to pointer size fills the upper half with zeros.
    DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(bitmap))));
    const tvx::ResultCode dc = Library().CreatePageDC(image.handle(), 0, nullptr);
    EXPECT_NE(0, dc);
    EXPECT_EQ(tvx::kOk, Library().ReleasePageDC(image.handle(), 0, page.dc));
    EXPECT_EQ(0, std::memcmp(&before, &page.header, sizeof before));
}

// The caller must delete the returned bitmap. BITMAPINFO declares room for a single colour, so the
// local struct puts 256 entries behind the header in the same layout.
HBITMAP Section(int bitCount, int width, int height, int colours) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[256];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bitCount);
    info.header.biClrUsed = static_cast<DWORD>(colours);
    // Not zero on purpose: the page made from this bitmap is expected to have 0 here, which shows
    // that the value is not carried over.
    info.header.biXPelsPerMeter = 3780;
    for (int i = 0; i < colours; ++i)
        info.table[i] = RGBQUAD{static_cast<BYTE>(i * 9), static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

TEST(WindowsCalls, APageFromABitmapHasAPlainHeaderAndItsColoursInUse) {
    const struct {
        int bitCount, colours;
        std::int32_t format;
        std::uint16_t pageBits;
        // A range, because a short table may be counted as it is or filled up: 5 colours at 4 bits
        // may come back as anything from 5 to 16.
        std::uint32_t fewestInUse, mostInUse;
    } cases[] = {
        {1, 2, tvx::kMono1, 1, 2, 2},
        {4, 16, tvx::kPalette8, 8, 16, 16},
        {4, 5, tvx::kPalette8, 8, 5, 16},
        {8, 20, tvx::kPalette8, 8, 20, 256},
        {24, 0, tvx::kRgb24, 24, 0, 0},
        {32, 0, tvx::kRgb24, 24, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitCount);
        HBITMAP bitmap = Section(c.bitCount, 9, 4, c.colours);
        ASSERT_NE(nullptr, bitmap);
        TestImage image;
        ASSERT_EQ(tvx::kOk, Library().InsertPageFromHBITMAP(image.handle(), 0, bitmap, nullptr));
        // Deleted before the page is looked at, so the page has to stand on its own data.
        DeleteObject(bitmap);
        const Page& page = image.page(0);
        EXPECT_EQ(c.format, page.format);
        EXPECT_EQ(-1, page.sourceIndex);
        EXPECT_EQ(40u, page.header.size);
        EXPECT_EQ(9, page.header.width);
        EXPECT_EQ(4, page.header.height);
        EXPECT_EQ(1, page.header.planes);
        EXPECT_EQ(c.pageBits, page.header.bitCount);
        EXPECT_EQ(0u, page.header.compression);
        EXPECT_EQ(0u, page.header.sizeImage);
        EXPECT_EQ(0, page.header.xPelsPerMeter);
        EXPECT_EQ(0, page.header.yPelsPerMeter);
        EXPECT_GE(page.header.clrUsed, c.fewestInUse);
        EXPECT_LE(page.header.clrUsed, c.mostInUse);
        EXPECT_EQ(page.stride * 4, page.imageSize);
    }
}

TEST(WindowsCalls, MemoryRunningOutInsertsNoPage) {
    for (int bitCount : {4, 8, 24}) {
        SCOPED_TRACE(bitCount);
        HBITMAP bitmap = Section(bitCount, 40, 30, bitCount == 24 ? 0 : 16);
        ASSERT_NE(nullptr, bitmap);
        TestImage image;
        // The page record, its pixels, the rows read at 4 bits: each may fail.
        for (int succeeding = 0; succeeding < 3; ++succeeding) {
            // Lets that many allocations succeed before one fails; 0 fails the very first.
            tvx::MemFailAfter(succeeding);
            const tvx::ResultCode result = Library().InsertPageFromHBITMAP(image.handle(), 0, bitmap, nullptr);
            tvx::MemFailAfter(-1);
            // A depth that needs fewer allocations gets through sooner, and higher counts would
            // then test nothing new.
            if (result == tvx::kOk) break;
            EXPECT_EQ(tvx::OutOfMemory, result) << succeeding;
            EXPECT_EQ(0, image.image().PageCount());
        }
        // With allocations working again the same image must still take the page, so the failures
        // left it usable.
        EXPECT_EQ(tvx::kOk, Library().InsertPageFromHBITMAP(image.handle(), 0, bitmap, nullptr));
        DeleteObject(bitmap);
    }
}

TEST(WindowsCalls, ReleasingCopiesNoMoreThanThePageHolds) {
    TestImage image;
    Page& page = image.Add(PixelPage(tvx::kRgb24, 10, 10));
    ASSERT_NE(0, Library().CreatePageDC(image.handle(), 0, nullptr));
    void* dc = page.dc;
    RECT all{0, 0, 10, 10};
    FillRect(static_cast<HDC>(dc), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The page's buffer replaced by a smaller one while lent (nothing in the
    // library does so; the release must still stay inside it).
    tvxtest::Shape(page, tvx::kRgb24, 3, 3);
    // Three 24-bit pixels take 9 bytes, padded to 12; three such rows make 36. The section lent
    // out before has rows of 32 bytes, 320 in all.
    ASSERT_EQ(36, page.imageSize);
    EXPECT_EQ(tvx::kOk, Library().ReleasePageDC(image.handle(), 0, dc));
    // The first 36 bytes of the section: its first row's 30 white bytes,
    // 2 bytes of padding and the start of its second row.
    for (int i = 0; i < 36; ++i) {
        // Bytes 30 and 31 are row padding, which a fill need not touch, so their value is left
        // open.
        if (i < 30 || i >= 32) {
            EXPECT_EQ(0xFF, page.bits[i]) << i;
        }
    }
    for (int i = 36; i < 40; ++i) EXPECT_EQ(0, page.bits[i]) << "the slack after the last row, byte " << i;
    EXPECT_EQ(nullptr, page.dc);
    EXPECT_EQ(nullptr, page.dibSection);
    EXPECT_EQ(nullptr, page.previousBitmap);
}

}  // namespace
#endif
