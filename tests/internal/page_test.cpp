// The page record and its operations, inspected directly.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/allocator.h"
#include "model/page.h"

using namespace tvx;

namespace {

// A progress function answers nonzero to go on and 0 to cancel; these two give the fixed answers.
std::int32_t TVX_STDCALL Always(std::int32_t, std::uint32_t, void*) { return 1; }
std::int32_t TVX_STDCALL Never(std::int32_t, std::uint32_t, void*) { return 0; }

// ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
// calling test. The page is not cleared first, so callers pass a newly made one.
void Shape(Page& page, std::int32_t format, std::int32_t width, std::int32_t height) {
    page.SetShape(format, width, height);
    ASSERT_EQ(kOk, AllocatePixels(page));
}

TEST(Page, NewPageHoldsNothing) {
    Page page;
    EXPECT_EQ(kNoPixels, page.format);
    EXPECT_EQ(nullptr, page.bits);
    EXPECT_EQ(-1, page.sourceIndex);
    // 40 bytes is the size of a BITMAPINFOHEADER, which the adjacency check below relies on too.
    EXPECT_EQ(40u, page.header.size);
    EXPECT_EQ(1, page.header.planes);
    EXPECT_EQ(72, page.header.xPelsPerMeter);
    EXPECT_EQ(72, page.header.yPelsPerMeter);
    EXPECT_EQ(0u, page.header.clrUsed);
    EXPECT_EQ(4, page.fields.capacity);
    const ColourEntry zero{};
    for (const ColourEntry& c : page.colours) EXPECT_EQ(0, std::memcmp(&c, &zero, sizeof c));
    // The header and colour table together are one BITMAPINFO.
    EXPECT_EQ(reinterpret_cast<const char*>(&page.header) + 40, reinterpret_cast<const char*>(page.colours));
}

// A row is its bits rounded up to whole bytes and then to a multiple of 4. 33 one-bit pixels need
// 5 bytes and take 8; 13 pixels of 24 bits need 39 and take 40.
TEST(Page, AllocationSizes) {
    struct Case {
        std::int32_t format, width, height, stride;
    };
    const Case cases[] = {
        {kMono1, 1, 1, 4}, {kMono1, 32, 2, 4}, {kMono1, 33, 2, 8}, {kGray8, 5, 3, 8},
        {kPalette8, 8, 1, 8}, {kRgb24, 13, 2, 40}, {kRgb24, 4, 1, 12},
    };
    for (const Case& c : cases) {
        Page page;
        Shape(page, c.format, c.width, c.height);
        EXPECT_EQ(c.stride, page.stride) << c.format << " " << c.width;
        EXPECT_EQ(c.stride * c.height, page.imageSize);
        // The block holds 4 bytes more than the rows: 5 x 3 grey pixels give a stride of 8, an
        // imageSize of 24 and a block of 28. The loop below reads those extra bytes as well.
        EXPECT_EQ(static_cast<std::size_t>(page.imageSize) + 4, MemSize(page.bits));
        for (std::int32_t i = 0; i < page.imageSize + 4; ++i) ASSERT_EQ(0, page.bits[i]) << "new buffers are zero";
    }
}

// A zero width or a page without a format answers Failed, while negative or too large sizes answer
// OutOfMemory. The size must fit a signed 32-bit number, so 65536 x 32768, one more than its
// maximum, is already refused.
TEST(Page, AllocationRefusals) {
    struct Case {
        std::int32_t format, width, height;
        ResultCode code;
    };
    const Case cases[] = {
        {kRgb24, 0, 5, Failed},          {kNoPixels, 5, 5, Failed},        {kRgb24, -1, 5, OutOfMemory},
        {kGray8, 5, -1, OutOfMemory},    {kRgb24, 0x7FFFFFFF, 1, OutOfMemory},
        {kGray8, 65536, 32768, OutOfMemory},  // exactly 2^31 bytes
        {kMono1, 0x7FFFFFFF, 0x7FFFFFFF, OutOfMemory},
    };
    for (const Case& c : cases) {
        Page page;
        page.SetShape(c.format, c.width, c.height);
        EXPECT_EQ(c.code, AllocatePixels(page)) << c.format << " " << c.width << " x " << c.height;
        // A refusal leaves no half-set page: the pointer, stride and size all stay at zero.
        EXPECT_EQ(nullptr, page.bits);
        EXPECT_EQ(0, page.stride);
        EXPECT_EQ(0, page.imageSize);
    }
    // Height 0 is accepted although width 0 is not. The stride is still worked out, 27 bytes
    // rounded up to 28, and only the total is 0.
    Page rowless;
    rowless.SetShape(kRgb24, 9, 0);
    EXPECT_EQ(kOk, AllocatePixels(rowless));
    EXPECT_EQ(0, rowless.imageSize);
    EXPECT_EQ(28, rowless.stride);
}

TEST(Page, ClearKeepsDeviceContextAndColours) {
    Page page;
    Shape(page, kPalette8, 3, 3);
    // The members run blue, green, red, reserved, so the 3 is the red value checked after the
    // clear.
    page.colours[5] = ColourEntry{1, 2, 3, 4};
    page.header.clrUsed = 6;
    page.SetName("name");
    page.fields.SetText(TextFieldTag(3), "text");
    page.dc = &page;
    ClearPage(page);
    EXPECT_EQ(kNoPixels, page.format);
    EXPECT_EQ(nullptr, page.bits);
    EXPECT_EQ(nullptr, page.name);
    EXPECT_EQ(0, page.Width());
    // Only the count of used entries goes back to 0. The entries themselves stay, so old colours
    // remain in the table of a cleared page.
    EXPECT_EQ(0u, page.header.clrUsed);
    EXPECT_EQ(0, page.header.bitCount);
    EXPECT_EQ(0, page.fields.Count());
    EXPECT_EQ(&page, page.dc);
    EXPECT_EQ(3, page.colours[5].red);
    page.dc = nullptr;
}

void Decorate(Page& page) {
    page.SetName("page one");
    page.fields.SetInteger(kTagDpiX, 300);
    page.fields.SetText(TextFieldTag(10), "note");
    page.colours[1] = ColourEntry{9, 8, 7, 0};
    page.header.clrUsed = 2;
    // The values wrap at 256, and as 31 is odd, 256 bytes in a row are all different. A copy that
    // is shifted or cut short therefore shows up.
    for (std::int32_t i = 0; i < page.imageSize; ++i) page.bits[i] = static_cast<std::uint8_t>(i * 31 + 1);
}

TEST(Page, CopiedAttributesAreIndependent) {
    Page source, copy;
    Shape(source, kPalette8, 5, 4);
    Decorate(source);
    ASSERT_EQ(kOk, CopyPageAttributes(copy, source));
    EXPECT_EQ(nullptr, copy.bits) << "attributes only";
    EXPECT_EQ(kPalette8, copy.format);
    EXPECT_EQ(5, copy.Width());
    // One comparison covers header and table, which works because they lie next to each other
    // without a gap.
    EXPECT_EQ(0, std::memcmp(&copy.header, &source.header, sizeof copy.header + sizeof copy.colours));
    // The text must be equal but stored separately; with a shared pointer, changing or freeing one
    // page's name would hit the other.
    ASSERT_NE(source.name, copy.name);
    EXPECT_STREQ("page one", copy.name);
    copy.fields.SetText(TextFieldTag(10), "changed");
    EXPECT_STREQ("note", TextFieldList::TextOf(*source.fields.Find(TextFieldTag(10))));
    EXPECT_EQ(300u, copy.fields.Find(kTagDpiX)->value);
}

TEST(Page, DuplicateIsExact) {
    Page source, copy;
    Shape(source, kRgb24, 7, 3);
    Decorate(source);
    ASSERT_EQ(kOk, DuplicatePage(source, copy, &Always, nullptr));
    ASSERT_NE(source.bits, copy.bits);
    // imageSize counts whole strides, here 3 x 24 bytes for rows of 21, so the fill bytes are
    // compared too.
    EXPECT_EQ(0, std::memcmp(source.bits, copy.bits, static_cast<std::size_t>(source.imageSize)));
    EXPECT_EQ(0, std::memcmp(&copy.header, &source.header, sizeof copy.header + sizeof copy.colours));
    EXPECT_STREQ("page one", copy.name);
    EXPECT_EQ(2, copy.fields.Count());

    Page refused;
    // A cancelled duplicate leaves the target as a new page, not with a format and partly copied
    // pixels.
    EXPECT_EQ(Cancelled, DuplicatePage(source, refused, &Never, nullptr));
    EXPECT_EQ(kNoPixels, refused.format);
    EXPECT_EQ(nullptr, refused.bits);
}

TEST(Page, SwapLeavesDeviceContextsInPlace) {
    Page a, b;
    Shape(a, kRgb24, 2, 2);
    Shape(b, kMono1, 9, 4);
    Decorate(b);
    int dcA = 0, dcB = 0;
    a.dc = &dcA;
    b.dc = &dcB;
    // The pointer is noted before the swap, so finding it in the other page proves that the pixels
    // changed owner without being copied.
    std::uint8_t* bitsB = b.bits;
    SwapPages(a, b);
    EXPECT_EQ(kMono1, a.format);
    EXPECT_EQ(bitsB, a.bits);
    EXPECT_EQ(9, a.Width());
    EXPECT_STREQ("page one", a.name);
    EXPECT_EQ(2, a.fields.Count());
    EXPECT_EQ(7, a.colours[1].red);
    EXPECT_EQ(kRgb24, b.format);
    EXPECT_EQ(nullptr, b.name);
    EXPECT_EQ(&dcA, a.dc);
    EXPECT_EQ(&dcB, b.dc);
    // These are addresses of local ints, so they are taken out before the pages are destroyed.
    a.dc = b.dc = nullptr;
}

TEST(Page, ReorderChannels) {
    // The index is the code. Row 0 also serves for codes outside 1 to 5, which leave the pixels
    // alone; the loop tries 0 and 6. Code 2 turns 10, 20, 30 into 30, 20, 10.
    const std::uint8_t expected[6][3] = {
        {10, 20, 30}, {20, 10, 30}, {30, 20, 10}, {20, 30, 10}, {10, 30, 20}, {30, 10, 20},
    };
    for (int code = 0; code <= 6; ++code) {
        Page page;
        Shape(page, kRgb24, 3, 2);
        for (std::int32_t y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) std::memcpy(page.Row(y) + 3 * x, "\x0a\x14\x1e", 3);
        // Three pixels fill bytes 0 to 8 and the stride is 12, so byte 9 is the first one behind
        // the pixels.
        page.Row(0)[9] = 0x55;  // padding stays as it is
        ReorderChannels(page, code);
        const std::uint8_t* want = expected[code >= 1 && code <= 5 ? code : 0];
        for (std::int32_t y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(0, std::memcmp(page.Row(y) + 3 * x, want, 3)) << "code " << code;
        EXPECT_EQ(0x55, page.Row(0)[9]);
    }
    Page twice;
    Shape(twice, kRgb24, 1, 1);
    std::memcpy(twice.bits, "\x0a\x14\x1e", 3);
    // Code 2 exchanges the outer channels and undoes itself. That does not hold for every code: 3
    // turns 10, 20, 30 into 20, 30, 10, and it takes code 5 to turn that back.
    ReorderChannels(twice, 2);
    ReorderChannels(twice, 2);
    EXPECT_EQ(0, std::memcmp(twice.bits, "\x0a\x14\x1e", 3));

    Page palette;
    Shape(palette, kPalette8, 2, 2);
    palette.colours[255] = ColourEntry{1, 2, 3, 4};
    // On a palette page the colours are in the table, so the entries are reordered, up to the last
    // one, and the reserved byte keeps its place.
    ReorderChannels(palette, 2);
    EXPECT_EQ(3, palette.colours[255].blue);
    EXPECT_EQ(1, palette.colours[255].red);
    EXPECT_EQ(4, palette.colours[255].reserved);

    Page mono;
    Shape(mono, kMono1, 2, 2);
    mono.colours[1] = ColourEntry{1, 2, 3, 0};
    mono.colours[2] = ColourEntry{1, 2, 3, 0};
    ReorderChannels(mono, 2);
    EXPECT_EQ(3, mono.colours[1].blue);
    EXPECT_EQ(1, mono.colours[2].blue) << "a 1-bit page has two entries";

    Page gray;
    Shape(gray, kGray8, 2, 2);
    FillGreyRamp(gray.colours);
    gray.bits[0] = 7;
    ReorderChannels(gray, 2);
    EXPECT_EQ(7, gray.bits[0]);
    EXPECT_EQ(200, gray.colours[200].red);

    Page empty;
    ReorderChannels(empty, 1);  // no pixels: nothing to do
    EXPECT_EQ(nullptr, empty.bits);
}

TEST(TextFields, OneRecordPerTagAndGrowth) {
    TextFieldList list;
    for (int i = 0; i < 11; ++i) ASSERT_EQ(kOk, list.SetText(TextFieldTag(i), "x"));
    EXPECT_EQ(0x54583041u, TextFieldTag(10));
    EXPECT_EQ(0x54583039u, TextFieldTag(9));
    EXPECT_EQ(11, list.Count());
    // A new list has room for 4 records and ends with room for 12 here; doubling would have led to
    // 16.
    EXPECT_EQ(12, list.capacity);
    // The tag already holds a text. Setting an integer replaces that record and its type, so the
    // count stays at 11.
    ASSERT_EQ(kOk, list.SetInteger(TextFieldTag(4), 5));
    EXPECT_EQ(11, list.Count());
    EXPECT_EQ(kFieldInteger, list.Find(TextFieldTag(4))->type);
    // A null text is accepted: the record exists afterwards, with value 0.
    ASSERT_EQ(kOk, list.SetText(kTagFmt, nullptr));
    EXPECT_EQ(0u, list.Find(kTagFmt)->value);
}

TEST(Allocator, ZeroFilledResizeKeepsContents) {
    auto* small = static_cast<std::uint8_t*>(MemAlloc(100));
    ASSERT_NE(nullptr, small);
    std::memset(small, 0xAB, 100);
    // The block may move when it is resized, so the returned pointer replaces the old one each
    // time.
    small = static_cast<std::uint8_t*>(MemResize(small, 70000));  // from the heap to pages
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(0xAB, small[99]);
    EXPECT_EQ(0, small[100]);
    EXPECT_EQ(0, small[69999]);
    small = static_cast<std::uint8_t*>(MemResize(small, 50));
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(0xAB, small[49]);
    // Byte 55 held 0xAB before the shrink to 50. Growing must clear bytes 50 to 59 again, or old
    // contents would come back.
    small = static_cast<std::uint8_t*>(MemResize(small, 60));
    EXPECT_EQ(0, small[55]) << "bytes added after a shrink are zero again";
    MemFree(small);
    MemFree(nullptr);
}

}  // namespace
