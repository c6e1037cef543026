// The built-in BMP plug-in decoding into real library pages, as the reading
// code does: the field list it grows is the page's TextFieldList, the page
// buffer comes from AllocatePixels, and allocation failures are reported.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/bmp_builder.h"
#include "../support/byte_stream.h"
#include "../support/fmt_prototypes.h"
#include "frame/allocator.h"
#include "model/page.h"
#include "model/text_field_list.h"

namespace {

using namespace tvx;
using tvxtest::BmpRecipe;
using tvxtest::BuildBmp;
using tvxtest::ByteStream;

std::vector<std::uint8_t> RunLengthFile() {
    BmpRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = 8;
    recipe.compression = 1;
    recipe.palette = tvxtest::TestPalette(256);
    recipe.pixels = {4, 9, 0, 0, 2, 3, 2, 5, 0, 1};
    return BuildBmp(recipe);
}

// GetPageInfo, page shape, AllocatePixels, DecodePage into the page.
std::int32_t ReadInto(Page& page, const std::vector<std::uint8_t>& file, std::uint32_t* flags) {
    ByteStream stream(file);
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt_CreateInterface(0, 1, &functions);
    if (!bmp) return TVX_FMT_FAILED_GENERIC;
    TVX_PageInfo info{};
    std::int32_t result = fmt_GetPageInfo(bmp, 0, &info);
    if (result == 0) {
        page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                      static_cast<std::int32_t>(info.height));
        result = AllocatePixels(page);
        if (result == kOk)
            result = fmt_DecodePage(bmp, 0, page.bits, page.colours, &page.header.clrUsed,
                                    reinterpret_cast<TVX_FieldList*>(&page.fields), flags);
    }
    fmt_DestroyInterface(bmp);
    return result;
}

TEST(BmpPluginPage, TheFieldListIsThePagesTextFieldList) {
    TextFieldList list;
    ASSERT_EQ(kOk, list.SetInteger(kTagDpiX, 300));
    ASSERT_EQ(kOk, list.SetText(TextFieldTag(0), "note"));
    const auto* view = reinterpret_cast<const TVX_FieldList*>(&list);
    EXPECT_EQ(reinterpret_cast<const void*>(list.records), reinterpret_cast<const void*>(view->records));
    EXPECT_EQ(list.capacity, view->capacity);
    EXPECT_EQ(list.count, view->count);
    EXPECT_EQ(list.growthStep, view->growthStep);
    EXPECT_EQ(300u, view->records[0].value);
}

TEST(BmpPluginPage, DecodingGrowsAFullFieldListByItsGrowthStep) {
    Page page;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(kOk, page.fields.SetInteger(TextFieldTag(i), static_cast<std::uint32_t>(i)));
    ASSERT_EQ(4, page.fields.capacity);
    std::uint32_t flags = 0xFF;
    ASSERT_EQ(0, ReadInto(page, RunLengthFile(), &flags));
    EXPECT_EQ(TVX_FIX_FLIP_ROWS, flags);
    EXPECT_EQ(6, page.fields.Count());
    EXPECT_EQ(8, page.fields.capacity);
    ASSERT_NE(nullptr, page.fields.Find(kTagBpp));
    EXPECT_EQ(8u, page.fields.Find(kTagBpp)->value);
    ASSERT_NE(nullptr, page.fields.Find(kTagComp));
    EXPECT_EQ(8u, page.fields.Find(kTagComp)->value);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<std::uint32_t>(i), page.fields.Find(TextFieldTag(i))->value);
    EXPECT_EQ(256u, page.header.clrUsed);
    // The stream's first row is the file's bottom row: the host flips it later.
    const std::uint8_t first[4] = {9, 9, 9, 9}, second[4] = {3, 3, 5, 5};
    EXPECT_EQ(0, std::memcmp(first, page.Row(0), 4));
    EXPECT_EQ(0, std::memcmp(second, page.Row(1), 4));
}

TEST(BmpPluginPage, PagesTooLargeFor32BitsFailTheAllocation) {
    // The header of the corpus' reallybig.bmp (3,000,000 x 2,000,000 at 24
    // bits) over 64 bytes is refused at its description.
    BmpRecipe recipe;
    recipe.width = 3000000;
    recipe.height = 2000000;
    recipe.bitCount = 24;
    recipe.pixels.assign(64, 0);
    std::uint32_t flags = 0;
    {
        Page page;
        EXPECT_EQ(TVX_FMT_BAD_DATA, ReadInto(page, BuildBmp(recipe), &flags));
        EXPECT_EQ(nullptr, page.bits);
    }
    // A 2 GiB page over a stream that could fill it (at 256 page bytes per
    // byte) is described, and its allocation fails.
    recipe.width = 65536;
    recipe.height = 32768;
    recipe.bitCount = 8;
    recipe.palette = tvxtest::TestPalette(256);
    recipe.pixels.assign(8u << 20, 0);
    Page page;
    EXPECT_EQ(OutOfMemory, ReadInto(page, BuildBmp(recipe), &flags));
    EXPECT_EQ(nullptr, page.bits);
    EXPECT_EQ(0, page.stride);
    EXPECT_EQ(0, page.imageSize);
    // Shapes whose stride x height + 4 would wrap in 32 bits.
    const struct {
        std::int32_t format, width, height;
    } shapes[] = {{kRgb24, 0x55555556, 3}, {kMono1, 0x7FFFFFFF, 16}, {kPalette8, 65536, 32768}, {kRgb24, 40000, 20000}};
    for (const auto& s : shapes) {
        Page large;
        large.SetShape(s.format, s.width, s.height);
        EXPECT_EQ(OutOfMemory, AllocatePixels(large)) << s.width << " x " << s.height;
        EXPECT_EQ(nullptr, large.bits);
        EXPECT_EQ(0, large.stride);
    }
}

TEST(BmpPluginPage, AllocationFailuresAreReported) {
    ByteStream stream(RunLengthFile());
    TVX_StreamFunctions functions = stream.Functions();
    MemFailAfter(0);
    EXPECT_EQ(nullptr, fmt_CreateInterface(0, 1, &functions));
    MemFailAfter(-1);

    // The run-length data buffer, and the chunk buffer of 16-bit data.
    BmpRecipe sixteen;
    sixteen.width = 3;
    sixteen.height = 2;
    sixteen.bitCount = 16;
    sixteen.pixels.assign(16, 0x42);
    for (const std::vector<std::uint8_t>& file : {RunLengthFile(), BuildBmp(sixteen)}) {
        ByteStream source(file);
        TVX_StreamFunctions f = source.Functions();
        TVX_FormatInterface bmp = fmt_CreateInterface(0, 1, &f);
        ASSERT_NE(nullptr, bmp);
        TVX_PageInfo info{};
        ASSERT_EQ(0, fmt_GetPageInfo(bmp, 0, &info));
        Page page;
        page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                      static_cast<std::int32_t>(info.height));
        ASSERT_EQ(kOk, AllocatePixels(page));
        std::uint32_t flags = 0;
        MemFailAfter(0);
        EXPECT_EQ(TVX_FMT_FAILED_GENERIC, fmt_DecodePage(bmp, 0, page.bits, page.colours, &page.header.clrUsed, nullptr, &flags));
        MemFailAfter(-1);
        EXPECT_EQ(0, fmt_DecodePage(bmp, 0, page.bits, page.colours, &page.header.clrUsed, nullptr, &flags));
        fmt_DestroyInterface(bmp);
    }
}

}  // namespace
