// Reading under memory exhaustion: whichever allocation fails, the read
// either succeeds (with the pages that got memory) or fails with its
// documented code, and everything it took is released (the leak checker
// sees the end of the run).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/bmp_builder.h"
#include "../support/temp_folder.h"
#include "../support/test_format_files.h"
#include "formats/plugins/format_plugin.h"
#include "frame/allocator.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "tvx.h"
#include "tvx_plugin.h"

using namespace tvx;

namespace {

bool HasFormat(std::uint32_t id) {
    ImageLibrary& library = Library();
    for (std::int32_t i = 0; i < library.GetSupportedFormatsCount(); ++i)
        if (static_cast<std::uint32_t>(library.GetFormatID(i)) == id) return true;
    return false;
}

std::string Bmp8Rle() {
    tvxtest::BmpRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = 8;
    recipe.compression = 1;
    recipe.coloursUsed = 4;
    recipe.palette = tvxtest::TestPalette(4);
    recipe.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    const std::vector<std::uint8_t> bytes = tvxtest::BuildBmp(recipe);
    return std::string(bytes.begin(), bytes.end());
}

std::string ThreePageFile(const char* magic) {
    std::vector<tvxtest::TestPage> pages = {tvxtest::MakeTestPage(1, 3, 2), tvxtest::MakeTestPage(3, 5, 2),
                                            tvxtest::MakeTestPage(0, 9, 3)};
    pages[1].fixFlags = TVX_FIX_FLIP_ROWS | TVX_FIX_MIRROR_ROWS | 2;
    return tvxtest::TestFile(magic, pages);
}

enum class Read { FromMemory, FromFile, OnDemand };

// Runs the read with allocation n failing, for n from 0 until a read runs
// with no failure; returns the number of runs.
int ReadWithFailingAllocations(Read how, const std::string& bytes, std::int32_t fullPages) {
    ImageLibrary& library = Library();
    tvxtest::TempFolder folder;
    const std::string path = folder.Write("file.bin", bytes);
    for (int n = 0; n < 10000; ++n) {
        MemFailAfter(n);
        ResultCode result = FileError;
        switch (how) {
        case Read::FromMemory:
            result = library.ReadImageFromMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr,
                                                 nullptr);
            break;
        case Read::FromFile: result = library.ReadImageFromFile(path.c_str(), nullptr, nullptr); break;
        case Read::OnDemand: result = library.AddImageFromFile(path.c_str(), nullptr, nullptr); break;
        }
        std::int32_t pages = -1;
        if (!IsFailure(result)) {
            // Decoding on demand may fail too: such pages leave the image.
            const ResultCode decoded = library.ReadPage(result, -1);
            EXPECT_TRUE(decoded >= 0 || decoded == Failed) << "allocation " << n;
            pages = library.GetPagesCount(result);
            EXPECT_TRUE(HandleToImage(result)->file == nullptr || decoded == Failed) << "allocation " << n;
            library.RemoveImage(result);
        } else {
            EXPECT_TRUE(result == OutOfMemory || result == FileError) << "allocation " << n << ": " << std::hex
                                                                       << result;
        }
        MemFailAfter(-1);
        EXPECT_FALSE(tvxtest::FileHeldOpen(path)) << "allocation " << n;
        if (pages == fullPages) {
            // A run this far gets every allocation it asks for: stop here.
            MemFailAfter(n);
            const ResultCode again =
                library.ReadImageFromMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, nullptr);
            MemFailAfter(-1);
            if (!IsFailure(again)) {
                const bool complete = library.GetPagesCount(again) == fullPages;
                library.RemoveImage(again);
                if (complete) return n + 1;
            }
        }
    }
    return -1;
}

}  // namespace

// The test plug-in joins the library's registry for these tests only (the
// statically linked library discovers no plug-ins of its own).
class ReadImageMemory : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_ = LoadPluginFile(tvxtest::TestPluginFile("fmt_test").c_str());
        ASSERT_NE(nullptr, plugin_);
        ASSERT_EQ(kOk, Library().plugins.Append(plugin_));
    }
    void TearDown() override {
        PointerList& plugins = Library().plugins;
        for (std::int32_t i = plugins.Count() - 1; i >= 0; --i)
            if (plugins.At(i) == plugin_) plugins.RemoveAt(i);
        UnloadPlugin(plugin_);
    }
    FormatPlugin* plugin_ = nullptr;
};

TEST_F(ReadImageMemory, EveryFailingAllocationIsHandledAndReleased) {
    struct Case {
        const char* what;
        std::uint32_t format;
        std::string bytes;
        std::int32_t pages;
    } cases[] = {
        {"run-length BMP", TVX_FORMAT_BMP, Bmp8Rle(), 1},
        {"pages one by one", TVX_TAG('T', 'P', 'G', '1'), ThreePageFile("TPG1"), 3},
        {"all pages at once", TVX_TAG('T', 'P', 'B', '1'), ThreePageFile("TPB1"), 3},
    };
    for (const Case& c : cases) {
        if (!HasFormat(c.format)) {
            ADD_FAILURE() << c.what << ": format not loaded";
            continue;
        }
        for (Read how : {Read::FromMemory, Read::FromFile, Read::OnDemand}) {
            SCOPED_TRACE(std::string(c.what) + ", read " + std::to_string(static_cast<int>(how)));
            EXPECT_GT(ReadWithFailingAllocations(how, c.bytes, c.pages), 1);
        }
    }
}
