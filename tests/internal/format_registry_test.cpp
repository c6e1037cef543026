// The registry of this program's library object holds the library's own BMP
// format alone (it has no module file, so nothing else is discovered).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/format_registry.h"
#include "frame/image_library.h"

using namespace tvx;

namespace {

// Calls one of the library's two filter getters through a member pointer, on a buffer of exactly
// `size` bytes preset to '#'. The whole buffer comes back, embedded zeros included, so a caller
// can compare the text and also see from the surviving '#' bytes where writing stopped. The
// getter's own return value goes out through `result`.
std::string Filter(ResultCode (ImageLibrary::*get)(char*, std::int32_t), std::int32_t size, ResultCode* result) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '#');
    *result = (Library().*get)(buffer.data(), size);
    return std::string(buffer.data(), buffer.size());
}

}  // namespace

TEST(BmpAloneRegistry, BuiltInFormatIsIndexZero) {
    ImageLibrary& library = Library();
    ASSERT_EQ(1, library.plugins.Count());
    EXPECT_EQ(nullptr, static_cast<FormatPlugin*>(library.plugins.At(0))->module);
    EXPECT_EQ(1, library.GetSupportedFormatsCount());
    EXPECT_EQ(0x424D5020, library.GetFormatID(0));
    EXPECT_EQ(0x33, library.GetFormatFlags(0));
    EXPECT_EQ(-1, library.GetFormatID(library.GetSupportedFormatsCount()));
    EXPECT_EQ(-1, library.GetFormatFlags(-1));
    char buffer[16] = {};
    // The count includes the closing zero: five characters and the zero make 6.
    EXPECT_EQ(6, library.GetFormatExtentions(0, buffer, sizeof buffer));
    EXPECT_STREQ("*.bmp", buffer);
    // A single text is cut to fit, unlike the filter pairs: 4 bytes hold three characters and the
    // zero, and the return value is what was written, not what was needed.
    EXPECT_EQ(4, library.GetFormatExtentions(0, buffer, 4));
    EXPECT_STREQ("*.b", buffer);
    // A null buffer asks for the size: "BMP Files" is 9 characters plus the zero.
    EXPECT_EQ(10, library.GetFormatName(0, nullptr, 0));
    EXPECT_EQ(2, library.GetFormatName(0, buffer, 2));
    EXPECT_STREQ("B", buffer);
}

// The size query answers 58 while a full write returns 57, so the two are not interchangeable for
// the open filter. The 57 are 16 for the BMP pair, 26 for the supported files, 14 for "All files"
// and the final zero.
TEST(BmpAloneRegistry, OpenFilterByteCounts) {
    ResultCode result = 0;
    EXPECT_EQ(58, Library().GetOpenFilter(nullptr, 100));
    // Address 1 cannot be written, so this would crash if the buffer were touched before the size
    // was checked.
    EXPECT_EQ(58, Library().GetOpenFilter(reinterpret_cast<char*>(1), 1));  // a size below 2 asks for the size

    std::string full = Filter(&ImageLibrary::GetOpenFilter, 80, &result);
    EXPECT_EQ(57, result);
    EXPECT_EQ(std::string("BMP Files\0*.bmp\0All supported files\0*.bmp\0All files\0*.*\0\0", 57), full.substr(0, 57));
    EXPECT_EQ(std::string(23, '#'), full.substr(57));

    // 57 bytes, one less than the query asks for, still hold the complete filter.
    EXPECT_EQ(std::string("BMP Files\0*.bmp\0All supported files\0*.bmp\0All files\0*.*\0\0", 57),
              Filter(&ImageLibrary::GetOpenFilter, 57, &result));
    EXPECT_EQ(57, result);

    // With 56 bytes the room left is exactly 14 when "All files" is due.
    std::string cut = Filter(&ImageLibrary::GetOpenFilter, 56, &result);
    EXPECT_EQ(43, result);
    EXPECT_EQ(std::string("BMP Files\0*.bmp\0All supported files\0*.bmp\0\0", 43), cut.substr(0, 43));
    EXPECT_EQ(std::string(13, '#'), cut.substr(43));
}

// Here the size query and the full write agree: 10 + 6 + 1 = 17.
TEST(BmpAloneRegistry, SaveFilter) {
    ResultCode result = 0;
    EXPECT_EQ(17, Library().GetSaveFilter(nullptr, 0));
    EXPECT_EQ(std::string("BMP Files\0*.bmp\0\0", 17), Filter(&ImageLibrary::GetSaveFilter, 17, &result));
    EXPECT_EQ(17, result);
    // One byte short: the pair no longer fits, only the final zero does.
    EXPECT_EQ(std::string("\0", 1) + std::string(15, '#'), Filter(&ImageLibrary::GetSaveFilter, 16, &result));
    EXPECT_EQ(1, result);
}

namespace {

// A registry of records without functions, for the filter layouts.
class FilterRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // Between them the records cover both flags, each flag alone, neither, and an id used
        // twice, spread over two plugins so that numbering has to cross from one to the next.
        auto* first = new FormatPlugin();
        first->AppendFormat(Info(1, "Alpha", "*.a", kCanOpen | kCanSave));
        first->AppendFormat(Info(2, "Beta", "*.b;*.bb", kCanOpen));
        auto* second = new FormatPlugin();
        second->AppendFormat(Info(3, "Gamma", "*.g", kCanSave));
        second->AppendFormat(Info(4, "Delta", "*.d", 0));
        second->AppendFormat(Info(1, "Alpha again", "*.a2", 0x8000));
        plugins.Append(first);
        plugins.Append(second);
    }
    void TearDown() override {
        // The list does not delete what its entries point at, so the plugins are deleted here,
        // cast back to their type, while the list can still be read; Release comes last.
        for (std::int32_t i = 0; i < plugins.Count(); ++i) delete static_cast<FormatPlugin*>(plugins.At(i));
        plugins.Release();
    }
    static FormatInfo Info(std::uint32_t id, const char* name, const char* extensions, std::uint32_t flags) {
        FormatInfo info{};
        info.id = id;
        info.name = name;
        info.extensions = extensions;
        info.flags = flags;
        return info;
    }
    std::string Open(std::int32_t size, ResultCode* result) {
        std::vector<char> buffer(static_cast<std::size_t>(size), '#');
        *result = BuildOpenFilter(plugins, buffer.data(), size);
        return std::string(buffer.data(), buffer.size());
    }

    PointerList plugins;
};

}  // namespace

TEST_F(FilterRegistry, NumberingAcrossPlugins) {
    EXPECT_EQ(5, RegistryFormatCount(plugins));
    RegistryFormat found;
    // Index 3 passes the two formats of the first plugin and lands on the second one's format 1.
    // With five formats, index 5 is the first that finds nothing.
    ASSERT_TRUE(FindRegistryFormat(plugins, 3, &found));
    EXPECT_EQ(plugins.At(1), found.plugin);
    EXPECT_EQ(1, found.formatIndex);
    EXPECT_STREQ("Delta", found.info->name);
    EXPECT_FALSE(FindRegistryFormat(plugins, 5, &found));
    ASSERT_TRUE(FindFormatById(plugins, 1, &found));  // the first of two with the id
    EXPECT_EQ(plugins.At(0), found.plugin);
    EXPECT_FALSE(FindFormatById(plugins, 9, &found));
}

TEST_F(FilterRegistry, OpenFilterAsRoomRunsOut) {
    ResultCode result = 0;
    // Again one more than the 72 bytes a full write returns.
    EXPECT_EQ(73, BuildOpenFilter(plugins, nullptr, 0));
    const std::string full("Alpha\0*.a\0Beta\0*.b;*.bb\0All supported files\0*.a;*.b;*.bb\0All files\0*.*\0\0", 72);
    EXPECT_EQ(full, Open(72, &result));
    EXPECT_EQ(72, result);
    // The parts end at bytes 10, 24, 44, 57 and 71, and each needs one further byte for the final
    // zero. At 45 the "All supported files" label fits without any pattern after it; at 50 the
    // first pattern fits (44 + 4 + 1 = 49); at 71 "All files" would need 72.
    struct Cut {
        std::int32_t size;
        std::string text;
    } cuts[] = {
        {2, std::string("\0", 1)},                     // nothing fits but the final zero
        {20, std::string("Alpha\0*.a\0\0", 11)},       // Beta's pair does not fit: the pairs stop
        {45, std::string("Alpha\0*.a\0Beta\0*.b;*.bb\0All supported files\0\0", 45)},
        {50, std::string("Alpha\0*.a\0Beta\0*.b;*.bb\0All supported files\0*.a\0\0", 49)},
        {71, std::string("Alpha\0*.a\0Beta\0*.b;*.bb\0All supported files\0*.a;*.b;*.bb\0\0", 58)},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.size);
        std::string out = Open(cut.size, &result);
        EXPECT_EQ(static_cast<ResultCode>(cut.text.size()), result);
        EXPECT_EQ(cut.text, out.substr(0, cut.text.size()));
        // Nothing past the returned count may be written, even when the buffer has room left.
        EXPECT_EQ(std::string(out.size() - cut.text.size(), '#'), out.substr(cut.text.size()));
    }
}

TEST_F(FilterRegistry, SaveFilterListsSavableFormats) {
    char buffer[32];
    // A null buffer gives the full size whatever size is passed with it.
    EXPECT_EQ(21, BuildSaveFilter(plugins, nullptr, 5));
    ASSERT_EQ(21, BuildSaveFilter(plugins, buffer, sizeof buffer));
    EXPECT_EQ(std::string("Alpha\0*.a\0Gamma\0*.g\0\0", 21), std::string(buffer, 21));
    // Gamma's pair would bring the text to 21 bytes, so 15 leave Alpha's 10 and the final zero.
    ASSERT_EQ(11, BuildSaveFilter(plugins, buffer, 15));
    EXPECT_EQ(std::string("Alpha\0*.a\0\0", 11), std::string(buffer, 11));
}

// The value-initialised record has null name and extensions. Each still takes its terminating
// zero, so the open filter is 2 + 21 + 14 + 1 = 38 bytes and the save filter 3.
TEST(FilterTexts, MissingTextsCountAsEmpty) {
    PointerList plugins;
    auto* plugin = new FormatPlugin();
    FormatInfo info{};
    info.flags = kCanOpen | kCanSave;
    plugin->AppendFormat(info);
    plugins.Append(plugin);
    char buffer[64];
    EXPECT_EQ(39, BuildOpenFilter(plugins, nullptr, 0));
    ASSERT_EQ(38, BuildOpenFilter(plugins, buffer, sizeof buffer));
    EXPECT_EQ(std::string("\0\0All supported files\0\0All files\0*.*\0\0", 38), std::string(buffer, 38));
    EXPECT_EQ(3, BuildSaveFilter(plugins, buffer, sizeof buffer));
    EXPECT_EQ(1, CopyFormatText(nullptr, buffer, sizeof buffer));
    EXPECT_EQ('\0', buffer[0]);
    delete plugin;
    plugins.Release();
}
