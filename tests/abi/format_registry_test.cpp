// The registry as a host sees it: the library discovered itself first, then
// the plug-ins beside it, in the order the system lists the folder: the
// format plug-ins fmt_png, fmt_jpeg, fmt_tiff and fmt_gif, and the test
// plug-ins, of which fmt_test loads with its five formats; fmt_zero (no
// formats) and fmt_broken (an export missing, format 'BRKN') are left out.
// Each plug-in's formats come together, in the plug-in's own order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvx_loader.h"
#include "tvx_plugin.h"

namespace {

struct Expected {
    uint32_t id;
    uint32_t flags;
    const char* name;
    const char* extensions;
};

const Expected kLibrary = {TVX_FORMAT_BMP, 0x33, "BMP Files", "*.bmp"};
const std::vector<std::vector<Expected>> kPlugins = {
    {{TVX_TAG('P', 'N', 'G', ' '), 0x30, "PNG Files", "*.png"}},
    {{TVX_TAG('J', 'P', 'E', 'G'), 0x30, "JPEG Files", "*.jpg;*.jpeg;*.jfif"}},
    {{TVX_TAG('T', 'I', 'F', 'F'), 0x8030, "TIFF Files", "*.tif;*.tiff"}},
    {{TVX_TAG('G', 'I', 'F', ' '), 0x8030, "GIF Files", "*.gif"}},
    {
        {TVX_TAG('T', 'P', 'G', '1'), 0x8030, "Test Paged Files", "*.tpg"},
        {TVX_TAG('T', 'P', 'A', '1'), 0x0330, "Test Uniform Files", "*.tpa"},
        {TVX_TAG('T', 'P', 'B', '1'), 0x0110, "Test Mixed Files", "*.tpb"},
        {TVX_TAG('T', 'C', 'T', 'L'), 0, "Test Control", "*.tct"},
        {TVX_TAG('T', 'A', 'N', 'Y'), 0, "Test Any", "*.tany"},
    },
};
const int32_t kFormats = 10;

std::string Text(TVX_RESULT (TVX_CALL* get)(int32_t, char*, int32_t), int32_t index) {
    char buffer[64] = {};
    TVX_RESULT written = get(index, buffer, sizeof buffer);
    return written > 0 ? std::string(buffer, static_cast<size_t>(written - 1)) : std::string("<failed>");
}

// The registry in its order: the library's format, then every plug-in's
// formats as one run, each plug-in once. Fails when the registry is not made
// of exactly these runs.
std::vector<Expected> RegistryOrder() {
    std::vector<Expected> order{kLibrary};
    std::vector<bool> seen(kPlugins.size(), false);
    while (static_cast<int32_t>(order.size()) < TVX(TVX_GetSupportedFormatsCount)()) {
        const auto id = static_cast<uint32_t>(TVX(TVX_GetFormatID)(static_cast<int32_t>(order.size())));
        size_t plugin = 0;
        while (plugin < kPlugins.size() && (seen[plugin] || kPlugins[plugin][0].id != id)) ++plugin;
        if (plugin == kPlugins.size()) {
            ADD_FAILURE() << "format " << std::hex << id << " at index " << std::dec << order.size()
                          << " starts no expected plug-in";
            break;
        }
        seen[plugin] = true;
        order.insert(order.end(), kPlugins[plugin].begin(), kPlugins[plugin].end());
    }
    return order;
}

}  // namespace

TEST(FormatRegistry, LibraryFirstThenTheLoadablePluginsInTheirFormatOrder) {
    ASSERT_EQ(kFormats, TVX(TVX_GetSupportedFormatsCount)());
    const std::vector<Expected> registry = RegistryOrder();
    ASSERT_EQ(static_cast<size_t>(kFormats), registry.size());
    for (int32_t i = 0; i < kFormats; ++i) {
        SCOPED_TRACE(registry[i].name);
        EXPECT_EQ(static_cast<TVX_RESULT>(registry[i].id), TVX(TVX_GetFormatID)(i));
        EXPECT_EQ(static_cast<TVX_RESULT>(registry[i].flags), TVX(TVX_GetFormatFlags)(i));
        EXPECT_EQ(registry[i].name, Text(TVX(TVX_GetFormatName), i));
        EXPECT_EQ(registry[i].extensions, Text(TVX(TVX_GetFormatExtentions), i));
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
    // The pairs in registry order, then the collected patterns of the
    // openable formats, then all files; the save filter only the pairs.
    std::string open, save, patterns;
    for (const Expected& format : RegistryOrder()) {
        const std::string pair = std::string(format.name) + '\0' + format.extensions + '\0';
        if (format.flags & TVX_FMT_CAN_OPEN) {
            open += pair;
            patterns += std::string(patterns.empty() ? "" : ";") + format.extensions;
        }
        if (format.flags & TVX_FMT_CAN_SAVE) save += pair;
    }
    open += std::string("All supported files\0", 20) + patterns + '\0' + std::string("All files\0*.*\0\0", 15);
    save += '\0';
    ASSERT_EQ(std::string("BMP Files\0*.bmp\0", 16), open.substr(0, 16));
    char buffer[512];
    const auto openSize = static_cast<TVX_RESULT>(open.size()), saveSize = static_cast<TVX_RESULT>(save.size());
    EXPECT_EQ(openSize + 1, TVX(TVX_GetOpenFilter)(nullptr, 0));  // the size query reserves one byte more
    ASSERT_EQ(openSize, TVX(TVX_GetOpenFilter)(buffer, sizeof buffer));
    EXPECT_EQ(open, std::string(buffer, open.size()));
    EXPECT_EQ(saveSize, TVX(TVX_GetSaveFilter)(nullptr, 0));
    ASSERT_EQ(saveSize, TVX(TVX_GetSaveFilter)(buffer, sizeof buffer));
    EXPECT_EQ(save, std::string(buffer, save.size()));
}
