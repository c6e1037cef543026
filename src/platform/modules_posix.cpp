/*
 * Loads shared libraries through dlopen, looks up their exports and paths, and lists the files of
 * a folder that match a pattern. A module here is a dlopen handle, and the loader's link map ties
 * it to its file name. The caller keeps the handle until FreeDynamicLibrary.
 */
#ifndef _WIN32
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace tvx::platform {

// RTLD_NOW makes a library with unresolved functions fail here and not at a later call; RTLD_LOCAL
// keeps its symbols from serving libraries loaded afterwards.
void* LoadDynamicLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* LoadDynamicLibraryWithItsFolder(const char* path) { return LoadDynamicLibrary(path); }

void FreeDynamicLibrary(void* module) {
    if (module) dlclose(module);
}

// Only the module's own exports count, as on Windows: dlsym also searches
// the libraries the module depends on, which must not stand in for a
// function the module lacks.
void* DynamicLibrarySymbol(void* module, const char* name) {
    // A null handle would make dlsym search the whole process, so it is stopped here.
    void* symbol = module ? dlsym(module, name) : nullptr;
    if (!symbol) return nullptr;
    link_map* map = nullptr;
    Dl_info info{};
    // dladdr names the file that holds the address; unless it equals the module's own, the symbol
    // came from a dependency.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(symbol, &info) || !info.dli_fname ||
        !map->l_name || std::strcmp(info.dli_fname, map->l_name) != 0)
        return nullptr;
    return symbol;
}

// A dlopen handle names its file through the loader's link map.
std::size_t ModuleFileName(void* module, char* buffer, std::size_t size) {
    if (!module || !buffer || size == 0) return 0;
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
    std::size_t length = std::strlen(map->l_name);
    // The main program has an empty name in its link map, which counts as not found.
    if (length == 0 || length >= size) return 0;
    std::memcpy(buffer, map->l_name, length + 1);
    return length;
}

char PathSeparator() { return '/'; }

const char* PluginFilePattern() { return "fmt_*.so"; }

const char* DynamicLibrarySuffix() { return ".so"; }

void ForEachMatchingFile(const char* directory, const char* pattern, FoundFileVisitor visit, void* context) {
    DIR* folder = opendir(directory);
    if (!folder) return;
    while (dirent* entry = readdir(folder)) {
        // FNM_PERIOD keeps a leading wildcard from matching hidden files.
        if (fnmatch(pattern, entry->d_name, FNM_PERIOD) != 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems give no type, and a link's type says nothing of its target, so stat
        // decides. If stat fails, the entry is still visited.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            std::string full = std::string(directory) + entry->d_name;
            isFolder = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!isFolder) visit(entry->d_name, context);
    }
    closedir(folder);
}

}  // namespace tvx::platform
#endif
