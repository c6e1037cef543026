// The registry as a host sees it: the library discovered itself first, then
// the test plug-ins beside it. fmt_test loads with its five formats;
// fmt_zero (no formats) and fmt_broken (an export missing, format 'BRKN')
// are left out.
#include <gtest/gtest.h>

#include <string>

#include "tvx_loader.h"
#include "tvx_plugin.h"

namespace {

struct Expected {
    uint32_t id;
    uint32_t flags;
    const char* name;
    const char* extensions;
};

const Expected kRegistry[] = {
    {TVX_FORMAT_BMP, 0x33, "BMP Files", "*.bmp"},
    {TVX_TAG('T', 'P', 'G', '1'), 0x8030, "Test Paged Files", "*.tpg"},
    {TVX_TAG('T', 'P', 'A', '1'), 0x0330, "Test Uniform Files", "*.tpa"},
    {TVX_TAG('T', 'P', 'B', '1'), 0x0110, "Test Mixed Files", "*.tpb"},
    {TVX_TAG('T', 'C', 'T', 'L'), 0, "Test Control", "*.tct"},
    {TVX_TAG('T', 'A', 'N', 'Y'), 0, "Test Any", "*.tany"},
};
constexpr int32_t kFormats = sizeof kRegistry / sizeof kRegistry[0];

std::string Text(TVX_RESULT (TVX_CALL* get)(int32_t, char*, int32_t), int32_t index) {
    char buffer[64] = {};
    TVX_RESULT written = get(index, buffer, sizeof buffer);
    return written > 0 ? std::string(buffer, static_cast<size_t>(written - 1)) : std::string("<failed>");
}

}  // namespace

TEST(FormatRegistry, LibraryFirstThenTheLoadablePluginsInTheirFormatOrder) {
    ASSERT_EQ(kFormats, TVX(TVX_GetSupportedFormatsCount)());
    for (int32_t i = 0; i < kFormats; ++i) {
        SCOPED_TRACE(kRegistry[i].name);
        EXPECT_EQ(static_cast<TVX_RESULT>(kRegistry[i].id), TVX(TVX_GetFormatID)(i));
        EXPECT_EQ(static_cast<TVX_RESULT>(kRegistry[i].flags), TVX(TVX_GetFormatFlags)(i));
        EXPECT_EQ(kRegistry[i].name, Text(TVX(TVX_GetFormatName), i));
        EXPECT_EQ(kRegistry[i].extensions, Text(TVX(TVX_GetFormatExtentions), i));
    }
}

TEST(FormatRegistry, InvalidIndexesAnswerMinusOne) {
    char buffer[16];
    for (int32_t index : {-1, kFormats, 1000}) {
        EXPECT_EQ(-1, TVX(TVX_GetFormatID)(index));
        EXPECT_EQ(-1, TVX(TVX_GetFormatFlags)(index));
        EXPECT_EQ(-1, TVX(TVX_GetFormatName)(index, buffer, sizeof buffer));
        EXPECT_EQ(-1, TVX(TVX_GetFormatExtentions)(index, nullptr, 0));
    }
}

TEST(FormatRegistry, NameIsCutToTheBufferWithItsZero) {
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(5, TVX(TVX_GetFormatName)(0, buffer, 5));
    EXPECT_EQ(std::string("BMP \0xxx", 8), std::string(buffer, 8));
    EXPECT_EQ(10, TVX(TVX_GetFormatName)(0, nullptr, 100));
    EXPECT_EQ(10, TVX(TVX_GetFormatName)(0, buffer, 1));
    EXPECT_EQ('B', buffer[0]);  // a size query copies nothing
}

TEST(FormatRegistry, FiltersListOpenableAndSavableFormatsByteForByte) {
    const std::string open("BMP Files\0*.bmp\0Test Paged Files\0*.tpg\0Test Uniform Files\0*.tpa\0"
                           "Test Mixed Files\0*.tpb\0All supported files\0*.bmp;*.tpg;*.tpa;*.tpb\0"
                           "All files\0*.*\0\0",
                           146);
    const std::string save("BMP Files\0*.bmp\0Test Paged Files\0*.tpg\0Test Uniform Files\0*.tpa\0\0", 65);
    char buffer[256];
    EXPECT_EQ(147, TVX(TVX_GetOpenFilter)(nullptr, 0));
    ASSERT_EQ(146, TVX(TVX_GetOpenFilter)(buffer, sizeof buffer));
    EXPECT_EQ(open, std::string(buffer, 146));
    EXPECT_EQ(65, TVX(TVX_GetSaveFilter)(nullptr, 0));
    ASSERT_EQ(65, TVX(TVX_GetSaveFilter)(buffer, sizeof buffer));
    EXPECT_EQ(save, std::string(buffer, 65));
}
