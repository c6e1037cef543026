// Every input a fuzz target ever failed on (fuzz/regressions/<target>/),
// replayed through the exported functions on both builds. A "// fuzz-replay:"
// line in the target's source says how, one or more of:
//   read        TVX_ReadImageFromMemory, and TVX_AddImageFromFile with every
//               page decoded by TVX_ReadPage
//   bmp-plugin  the built-in plug-in's fmt_ functions, as the reading code
//               calls them
//   none        the inputs mean nothing to the exports (they drive a harness)
// A target without the line is replayed with "read". Each replay must end
// cleanly: a handle or a documented failure, pages with pixels, no file left
// open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_host.h"
#include "fmt_prototypes.h"
#include "temp_folder.h"
#include "tvx_loader.h"

namespace {

using namespace tvxtest;
namespace fs = std::filesystem;

// A path inside the source tree, or empty when it is not there.
std::string SourcePath(const std::string& relative) {
    std::vector<std::string> candidates = {std::string(TVX_SOURCE_DIR) + "/" + relative};
#ifdef _WIN32
    // Wine maps the Unix root as drive Z:.
    if (candidates[0][0] == '/') candidates.push_back("Z:" + candidates[0]);
#endif
    for (const std::string& path : candidates) {
        std::error_code error;
        if (fs::exists(path, error)) return path;
    }
    return std::string();
}

// The replay modes a target's source names.
std::vector<std::string> ReplayModes(const std::string& source) {
    std::ifstream in(source);
    const std::string key = "// fuzz-replay:";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream words(line.substr(key.size()));
        std::vector<std::string> modes;
        for (std::string word; words >> word;) modes.push_back(word);
        return modes;
    }
    return {"read"};
}

std::vector<std::string> SortedEntries(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (folders ? entry.is_directory(error) : entry.is_regular_file(error)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every page of the image is there and holds pixels.
void ExpectWholePages(TVX_IMAGE image) {
    const TVX_RESULT count = TVX(TVX_GetPagesCount)(image);
    ASSERT_GE(count, 0);
    for (int32_t i = 0; i < count; ++i) {
        const TVX_RESULT width = TVX(TVX_GetPageWidth)(image, i), height = TVX(TVX_GetPageHeight)(image, i);
        ASSERT_GT(width, 0) << "page " << i;
        ASSERT_GT(height, 0) << "page " << i;
        EXPECT_FALSE(TVX_FAILED(TVX(TVX_GetPixel)(image, i, 0, 0))) << "page " << i;
        EXPECT_FALSE(TVX_FAILED(TVX(TVX_GetPixel)(image, i, width - 1, height - 1))) << "page " << i;
    }
}

void ReplayRead(const std::vector<std::uint8_t>& bytes, const TempFolder& folder) {
    const std::set<TVX_RESULT> readFailures = {TVX_FILE_ERROR, TVX_OUT_OF_MEMORY, TVX_FAILED_GENERIC};
    const TVX_RESULT eager =
        TVX(TVX_ReadImageFromMemory)(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
    if (TVX_FAILED(eager)) {
        EXPECT_TRUE(readFailures.count(eager)) << "from memory: " << std::hex << eager;
    } else {
        ExpectWholePages(eager);
        EXPECT_EQ(0, TVX(TVX_RemoveImage)(eager));
    }

    const std::string path = folder.Write("input", bytes);
    const TVX_RESULT added = TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0);
    if (TVX_FAILED(added)) {
        // An empty file cannot be opened.
        EXPECT_TRUE(readFailures.count(added) || (bytes.empty() && added == TVX_INVALID_ARGUMENT))
            << "on demand: " << std::hex << added;
        EXPECT_FALSE(FileHeldOpen(path));
        return;
    }
    const TVX_RESULT described = TVX(TVX_GetPagesCount)(added);
    // A page that fails to decode leaves the image, and the call fails; the
    // next call goes on with the pages after it.
    TVX_RESULT decoded = TVX_FAILED_GENERIC;
    for (int32_t i = 0; i <= described && TVX_FAILED(decoded = TVX(TVX_ReadPage)(added, -1)); ++i)
        EXPECT_EQ(TVX_FAILED_GENERIC, decoded);
    EXPECT_FALSE(TVX_FAILED(decoded));
    EXPECT_LE(TVX(TVX_GetPagesCount)(added), described);
    ExpectWholePages(added);
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(added));
}

void ReplayBmpPlugin(const std::vector<std::uint8_t>& bytes) {
    DecodedBmp page;
    DecodeLikeHost(TVXTEST_FMT_TABLE(TVX), bytes, page);
    const std::set<std::int32_t> failures = {TVX_FMT_FAILED_GENERIC, TVX_FMT_BAD_DATA, kPageTooLarge};
    if (page.result != 0) {
        EXPECT_TRUE(failures.count(page.result)) << std::hex << page.result;
        return;
    }
    EXPECT_GE(page.info.width, 1u);
    EXPECT_GE(page.info.height, 1u);
    EXPECT_LE(page.colourCount, 256u);
    EXPECT_TRUE(page.flags == 0 || page.flags == TVX_FIX_FLIP_ROWS) << page.flags;
}

TEST(FuzzRegressions, EveryFindingEndsCleanlyThroughTheExports) {
    const std::string root = SourcePath("fuzz/regressions");
    ASSERT_FALSE(root.empty()) << "fuzz/regressions not found in " << TVX_SOURCE_DIR;
    TempFolder folder;
    std::size_t replayed = 0;
    for (const std::string& target : SortedEntries(root, true)) {
        SCOPED_TRACE(target);
        const std::string source = SourcePath("fuzz/" + target + ".cpp");
        EXPECT_FALSE(source.empty()) << "no fuzz target fuzz/" << target << ".cpp for this folder";
        const std::vector<std::string> modes = source.empty() ? std::vector<std::string>{"read"} : ReplayModes(source);
        for (const std::string& mode : modes)
            EXPECT_TRUE(mode == "read" || mode == "bmp-plugin" || mode == "none") << "unknown replay mode " << mode;
        const std::vector<std::string> files = SortedEntries(root + "/" + target, false);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(ReadWholeFile(root + "/" + target + "/" + file, bytes));
            for (const std::string& mode : modes) {
                SCOPED_TRACE(mode);
                if (mode == "read") ReplayRead(bytes, folder);
                if (mode == "bmp-plugin") ReplayBmpPlugin(bytes);
            }
            if (modes != std::vector<std::string>{"none"}) ++replayed;
        }
        std::printf("%-24s %zu inputs, replayed as:", target.c_str(), files.size());
        for (const std::string& mode : modes) std::printf(" %s", mode.c_str());
        std::printf("\n");
    }
    std::printf("%zu inputs replayed\n", replayed);
}

}  // namespace
