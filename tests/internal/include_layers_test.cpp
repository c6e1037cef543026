// The layers of the library, read from the #include lines of the sources: a
// file may include its own layer and the layers below it, never one above.
// Lower layers that need something from above get it installed at start-up
// (src/startup, which may see every layer). The public headers, the codec
// module and the plug-in kit depend on no layer and may be included from
// any. Operating-system headers belong to src/platform alone; the tools and
// the external plug-ins see only the public headers (plug-ins also the kit).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TVX_SOURCE_DIR;

// From the bottom up; folders of one layer may include each other.
const std::map<std::string, int> kLayerOf = {
    {"platform", 0}, {"frame", 1},   {"model", 2},   {"colour", 3}, {"geometry", 4}, {"filters", 4},
    {"compose", 4},  {"formats", 5}, {"windows", 6}, {"scan", 6},   {"exports", 7},  {"startup", 8},
};

// Folders on the include path of the library's sources besides src itself,
// none of which depends on a layer.
const char* const kModuleFolders[] = {"include", "codecs", "plugins/kit"};

// System headers of the operating systems (the C and C++ libraries are
// fine anywhere).
bool IsOperatingSystemHeader(const std::string& name) {
    static const std::set<std::string> names = {"windows.h", "winbase.h", "winuser.h", "wingdi.h",  "dlfcn.h",
                                                "unistd.h",  "fcntl.h",   "dirent.h",  "fnmatch.h", "link.h",
                                                "pthread.h", "share.h",   "io.h"};
    return names.count(name) > 0 || name.rfind("sys/", 0) == 0;
}

struct Include {
    std::string name;
    bool quoted;
    int line;
};

std::vector<Include> IncludesOf(const fs::path& file) {
    std::vector<Include> includes;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos || text[at] != '#') continue;
        at = text.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
        at = text.find_first_of("\"<", at + 7);
        if (at == std::string::npos) continue;
        const char close = text[at] == '"' ? '"' : '>';
        const std::size_t end = text.find(close, at + 1);
        if (end == std::string::npos) continue;
        includes.push_back({text.substr(at + 1, end - at - 1), close == '"', line});
    }
    return includes;
}

bool IsSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".c";
}

std::vector<fs::path> SourcesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    return files;
}

std::string Relative(const fs::path& path) { return path.lexically_relative(kRoot).generic_string(); }

// The first path component under src/, or "" for a file elsewhere.
std::string LayerFolderOf(const fs::path& file) {
    const std::string relative = Relative(file);
    if (relative.rfind("src/", 0) != 0) return "";
    const std::size_t slash = relative.find('/', 4);
    return slash == std::string::npos ? "" : relative.substr(4, slash - 4);
}

// Where a quoted include of a library source is found, in the compiler's
// order: the including file's folder, then src and the module folders.
fs::path Resolve(const fs::path& includer, const std::string& name, const std::vector<fs::path>& searchPath) {
    std::error_code error;
    const fs::path local = includer.parent_path() / name;
    if (fs::is_regular_file(local, error)) return local.lexically_normal();
    for (const fs::path& folder : searchPath) {
        const fs::path candidate = folder / name;
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return {};
}

bool Under(const fs::path& file, const std::string& folder) { return Relative(file).rfind(folder + "/", 0) == 0; }

// Checks one tree; `allowed` (includer, included) says whether a resolved
// quoted include is fine and adds the reason to `why` when it is not.
// Answers the number of files read.
template <typename Allowed>
std::size_t CheckTree(const std::string& tree, const std::vector<fs::path>& searchPath, bool systemHeadersAllowed,
                      Allowed allowed, std::vector<std::string>& faults) {
    const std::vector<fs::path> files = SourcesUnder(kRoot / tree);
    for (const fs::path& file : files) {
        for (const Include& include : IncludesOf(file)) {
            const std::string where = Relative(file) + ":" + std::to_string(include.line) + ": ";
            if (!include.quoted) {
                if (IsOperatingSystemHeader(include.name) && !systemHeadersAllowed)
                    faults.push_back(where + "<" + include.name + "> is an operating-system header");
                continue;
            }
            const fs::path target = Resolve(file, include.name, searchPath);
            if (target.empty()) {
                faults.push_back(where + "\"" + include.name + "\" is not found on the include path");
                continue;
            }
            std::string why;
            if (!allowed(file, target, why)) faults.push_back(where + "\"" + include.name + "\" " + why);
        }
    }
    return files.size();
}

std::string Report(const std::vector<std::string>& faults) {
    std::ostringstream out;
    for (const std::string& fault : faults) out << "\n  " << fault;
    return out.str();
}

bool InModuleFolder(const fs::path& file) {
    for (const char* folder : kModuleFolders)
        if (Under(file, folder)) return true;
    return false;
}

// What is wrong with a file of `layer` including `target`, or "".
std::string LayerFault(int layer, const fs::path& target) {
    if (InModuleFolder(target)) return "";
    const std::string targetFolder = LayerFolderOf(target);
    const auto found = kLayerOf.find(targetFolder);
    if (found == kLayerOf.end()) return "is outside the library's layers";
    if (found->second <= layer) return "";
    return "points up to the " + targetFolder + " layer";
}

TEST(IncludeLayers, EveryLibrarySourceIncludesOnlyItsLayerAndTheOnesBelow) {
    std::vector<fs::path> searchPath = {kRoot / "src"};
    for (const char* folder : kModuleFolders) searchPath.push_back(kRoot / folder);
    std::vector<std::string> faults;
    std::set<std::string> unknownFolders;
    for (const auto& entry : fs::directory_iterator(kRoot / "src"))
        if (entry.is_directory() && !kLayerOf.count(entry.path().filename().string()))
            unknownFolders.insert(entry.path().filename().string());
    for (const std::string& folder : unknownFolders)
        faults.push_back("src/" + folder + " has no layer: give it one in this test and in the README");

    std::size_t files = 0;
    for (const auto& [folder, layer] : kLayerOf) {
        const bool platform = folder == "platform";
        files += CheckTree(
            "src/" + folder, searchPath, platform,
            [layer = layer](const fs::path&, const fs::path& target, std::string& why) {
                why = LayerFault(layer, target);
                return why.empty();
            },
            faults);
    }
    EXPECT_GT(files, 150u) << "the sources were not found under " << kRoot;
    EXPECT_TRUE(faults.empty()) << faults.size() << " include(s) break the layers:" << Report(faults);
}

TEST(IncludeLayers, PublicHeadersCodecsToolsAndPluginsStayOutsideTheLibrary) {
    std::vector<std::string> faults;
    std::size_t files = 0;
    // The public headers stand alone; the codec module is built apart.
    for (const char* tree : {"include", "codecs"}) {
        files += CheckTree(
            tree, {kRoot / "include"}, false,
            [tree](const fs::path&, const fs::path& target, std::string& why) {
                if (Under(target, tree) || Under(target, "include")) return true;
                why = "reaches outside " + std::string(tree) + " and the public headers";
                return false;
            },
            faults);
    }
    // Hosts and external plug-ins are built against the public headers only
    // (plug-ins also against the kit); each may use the files of its own
    // folder. Host programs may use the operating system; plug-ins never
    // need it, since the host lends them their streams.
    for (const char* tree : {"tools", "plugins"}) {
        std::vector<fs::path> searchPath = {kRoot / "include", kRoot / "plugins/kit"};
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(kRoot / tree, error))
            if (entry.is_directory()) searchPath.push_back(entry.path());
        files += CheckTree(
            tree, searchPath, std::string(tree) == "tools",
            [tree](const fs::path& includer, const fs::path& target, std::string& why) {
                if (Under(target, "include")) return true;
                if (std::string(tree) == "plugins" && Under(target, "plugins/kit")) return true;
                const std::string own = Relative(includer);
                const std::size_t second = own.find('/', own.find('/') + 1);
                if (second != std::string::npos && Under(target, own.substr(0, second))) return true;
                why = "reaches outside the public headers";
                return false;
            },
            faults);
    }
    EXPECT_GT(files, 15u) << "the sources were not found under " << kRoot;
    EXPECT_TRUE(faults.empty()) << faults.size() << " include(s) reach where they must not:" << Report(faults);
}

// The check itself, on files of the tree: the include lines are read as the
// compiler reads them, and an include that points up is caught while one
// that points down or sideways, or into a module folder, passes.
TEST(IncludeLayers, TheCheckReadsIncludesAndCatchesOnesThatPointUp) {
    const fs::path sample = kRoot / "src/model/image.cpp";
    const std::vector<Include> includes = IncludesOf(sample);
    ASSERT_FALSE(includes.empty());
    EXPECT_EQ("model/image.h", includes.front().name);
    EXPECT_TRUE(includes.front().quoted);
    EXPECT_EQ("model", LayerFolderOf(sample));
    EXPECT_EQ(kRoot / "src/formats/read/image_source.h",
              Resolve(sample, "formats/read/image_source.h", {kRoot / "src"}));

    const int model = kLayerOf.at("model"), colour = kLayerOf.at("colour"), geometry = kLayerOf.at("geometry");
    EXPECT_NE("", LayerFault(model, kRoot / "src/formats/read/image_source.h"));
    EXPECT_NE("", LayerFault(colour, kRoot / "src/geometry/geometry_kernels.h"));
    EXPECT_NE("", LayerFault(model, kRoot / "tests/support/handle_calls.h"));
    EXPECT_EQ("", LayerFault(model, kRoot / "src/frame/allocator.h"));
    EXPECT_EQ("", LayerFault(geometry, kRoot / "src/compose/fill/fill_kernels.h"));  // sideways
    EXPECT_EQ("", LayerFault(kLayerOf.at("frame"), kRoot / "include/tvx.h"));
    EXPECT_EQ("", LayerFault(kLayerOf.at("formats"), kRoot / "plugins/kit/tvx_plugin_kit.h"));

    EXPECT_TRUE(IsOperatingSystemHeader("windows.h"));
    EXPECT_TRUE(IsOperatingSystemHeader("sys/mman.h"));
    EXPECT_FALSE(IsOperatingSystemHeader("cstdint"));
}

}  // namespace
