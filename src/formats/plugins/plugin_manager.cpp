// Plug-in discovery at library attach and unloading at teardown.
//
// The library's own module file is loaded first, as the plug-in of its BMP
// format, so that BMP is always registry index 0; then every file matching
// the plug-in pattern ("fmt_*.dll", on the Linux build "fmt_*.so") in the
// library's folder, in the order the system lists them. A program that links
// the library's code directly has no module file: the library's own fmt_
// functions are then registered by address, and no folder is searched.
#include "formats/plugins/plugin_manager.h"

#include <cstring>

#include "formats/plugins/builtin_plugin.h"
#include "formats/plugins/format_plugin.h"
#include "frame/image_library.h"
#include "platform/platform.h"

namespace tvx {

namespace {

constexpr std::size_t kPathRoom = 1024;

void Keep(PointerList& plugins, FormatPlugin* plugin) {
    if (plugin && plugins.Append(plugin) != kOk) UnloadPlugin(plugin);
}

struct FolderSearch {
    PointerList* plugins;
    char path[kPathRoom];
    std::size_t folderLength;  // up to and with the last separator
};

void LoadFoundPlugin(const char* name, void* context) {
    auto& search = *static_cast<FolderSearch*>(context);
    std::size_t length = std::strlen(name);
    if (search.folderLength + length >= kPathRoom) return;
    std::memcpy(search.path + search.folderLength, name, length + 1);
    Keep(*search.plugins, LoadPluginFile(search.path));
}

}  // namespace

void DiscoverFormatPlugins(ImageLibrary& library) {
    FolderSearch search{};
    search.plugins = &library.plugins;
    std::size_t length =
        library.moduleInstance ? platform::ModuleFileName(library.moduleInstance, search.path, kPathRoom) : 0;

    FormatPlugin* own = length ? LoadPluginFile(search.path) : nullptr;
    if (own) {
        // The module was loaded already: loading it again only took another
        // reference, which goes back at once.
        platform::FreeDynamicLibrary(own->module);
        own->releaseModule = false;
    } else {
        own = RegisterPluginFunctions(BuiltInPluginFunctions());
    }
    Keep(library.plugins, own);
    if (length == 0) return;

    const char* separator = std::strrchr(search.path, platform::PathSeparator());
    if (!separator) return;
    search.folderLength = static_cast<std::size_t>(separator - search.path) + 1;
    char folder[kPathRoom];
    std::memcpy(folder, search.path, search.folderLength);
    folder[search.folderLength] = '\0';
    platform::ForEachMatchingFile(folder, platform::PluginFilePattern(), &LoadFoundPlugin, &search);
}

void UnloadFormatPlugins(ImageLibrary& library) { UnloadPlugins(library.plugins); }

}  // namespace tvx
