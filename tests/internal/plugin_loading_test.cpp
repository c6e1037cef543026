/*
 * Loads format plug-ins from files and from the built-in functions, then checks the FormatPlugin
 * that comes back: its module, its release flag and its table of format records. Files that are
 * absent or unusable must give a null pointer and leave the loader working. A plug-in obtained
 * from either route is handed to UnloadPlugin after the last look at its records, since their text
 * may belong to the module. The last test needs no plug-in file: it appends to a local
 * FormatPlugin and uses MemFailAfter to make the growth of its array fail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support/test_format_files.h"
#include "formats/plugins/builtin_plugin.h"
#include "formats/plugins/format_plugin.h"

using namespace tvx;
using tvxtest::TestPluginFile;

namespace {

bool OnDisk(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// Packs four characters with the first in the highest byte, so "TPG1" gives 0x54504731. The casts
// through unsigned char keep a character above 127 from spreading its sign bit over the other
// bytes. The text must have at least four characters.
std::uint32_t MakeTagOf(const char* text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

}  // namespace

TEST(PluginLoading, CopiesEveryFormatRecordInIndexOrder) {
    FormatPlugin* plugin = LoadPluginFile(TestPluginFile("fmt_test").c_str());
    ASSERT_NE(nullptr, plugin);
    EXPECT_NE(nullptr, plugin->module);
    EXPECT_TRUE(plugin->releaseModule);
    // This has to stop the test when it fails, because the loop below reads five records.
    ASSERT_EQ(5, plugin->formatCount);
    EXPECT_EQ(8, plugin->formatCapacity);  // grown in steps of 4
    const char* ids[] = {"TPG1", "TPA1", "TPB1", "TCTL", "TANY"};
    for (std::int32_t i = 0; i < 5; ++i) {
        const FormatInfo& format = plugin->Format(i);
        EXPECT_EQ(36u, format.size);
        EXPECT_EQ(MakeTagOf(ids[i]), format.id) << i;
        EXPECT_EQ(4, format.signatureSpan);
    }
    EXPECT_STREQ("Test Paged Files", plugin->Format(0).name);
    EXPECT_STREQ("TPG1", plugin->Format(0).signature);  // the plug-in's own text, valid while it is loaded
    EXPECT_EQ(-1, plugin->Format(0).signatureLength);
    EXPECT_EQ(0x8030u, plugin->Format(0).flags);
    EXPECT_EQ(0x0330u, plugin->Format(1).flags);
    EXPECT_EQ(0x0110u, plugin->Format(2).flags);
    UnloadPlugin(plugin);
}

TEST(PluginLoading, FilesWithoutFormatsOrWithAMissingExportAreLeftOut) {
    for (const char* name : {"fmt_zero", "fmt_broken"}) {
        const std::string path = TestPluginFile(name);
        ASSERT_TRUE(OnDisk(path)) << path;  // refused for what it is, not for being absent
        EXPECT_EQ(nullptr, LoadPluginFile(path.c_str())) << name;
    }
    EXPECT_EQ(nullptr, LoadPluginFile(TestPluginFile("fmt_missing_here").c_str()));
    // Loading still works after the refusals.
    FormatPlugin* plugin = LoadPluginFile(TestPluginFile("fmt_test").c_str());
    ASSERT_NE(nullptr, plugin);
    UnloadPlugin(plugin);
}

TEST(PluginLoading, BuiltInFunctionsRegisterWithoutAModule) {
    FormatPlugin* plugin = RegisterPluginFunctions(BuiltInPluginFunctions());
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(nullptr, plugin->module);
    EXPECT_FALSE(plugin->releaseModule);
    ASSERT_EQ(1, plugin->formatCount);
    const FormatInfo& bmp = plugin->Format(0);
    EXPECT_EQ(0x424D5020u, bmp.id);
    EXPECT_STREQ("BMP Files", bmp.name);
    EXPECT_STREQ("*.bmp", bmp.extensions);
    EXPECT_EQ(2, bmp.signatureSpan);
    ASSERT_NE(nullptr, bmp.signature);
    // A negative length marks zero-terminated text; otherwise the length gives the number of
    // bytes, and no terminator may be assumed.
    const std::string signature = bmp.signatureLength < 0 ? std::string(bmp.signature)
                                                           : std::string(bmp.signature, bmp.signatureLength);
    EXPECT_EQ("BM", signature);
    EXPECT_EQ(0x33u, bmp.flags);
    // The record answers of the built-in functions.
    EXPECT_EQ(36, plugin->GetFormatInfo(0, nullptr));
    FormatInfo scratch{};
    EXPECT_EQ(FmtBadFormat, plugin->GetFormatInfo(1, nullptr));
    EXPECT_EQ(FmtBadFormat, plugin->GetFormatInfo(1, &scratch));
    EXPECT_EQ(FmtBadInterface, plugin->GetPagesCount(nullptr));
    EXPECT_EQ(FmtBadInterface, plugin->DestroyInterface(nullptr));
    // Starts at a nonzero value so that the check below can tell a cleared result from an
    // untouched one.
    std::uint32_t flags = 7;
    EXPECT_EQ(FmtBadInterface, plugin->DecodePage(nullptr, 5, nullptr, nullptr, nullptr, nullptr, &flags));
    EXPECT_EQ(0u, flags);
    UnloadPlugin(plugin);
}

TEST(PluginLoading, FormatArrayGrowsInStepsAndKeepsRecords) {
    FormatPlugin plugin;
    for (std::uint32_t i = 0; i < 9; ++i) {
        FormatInfo info{};
        info.id = i;
        ASSERT_EQ(kOk, plugin.AppendFormat(info));
        // The capacity is the count rounded up to a multiple of 4: i = 3 gives 4, i = 4 gives 8
        // and i = 8 gives 12.
        EXPECT_EQ(static_cast<std::int32_t>((i + 4) / 4 * 4), plugin.formatCapacity);
    }
    for (std::int32_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<std::uint32_t>(i), plugin.Format(i).id);
    MemFailAfter(0);
    FormatInfo more{};
    EXPECT_EQ(kOk, plugin.AppendFormat(more));  // room left in the array
    // Nine records and the one just added make 10; these two fill all 12 places, so the next
    // append has to allocate.
    for (int i = 0; i < 2; ++i) plugin.AppendFormat(more);
    EXPECT_EQ(OutOfMemory, plugin.AppendFormat(more));
    MemFailAfter(-1);
    // The refused append must not have counted its record.
    EXPECT_EQ(12, plugin.formatCount);
}
