// The files behind the library: which module holds it and the plug-ins
// beside it, and the release version each one carries (the VERSIONINFO
// resource on Windows, the "tvx" ELF note on Linux).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtool {

struct ModuleFile {
    std::string path;     // full path, empty when the address lies in no module
    std::string version;  // "0.1.0", empty when the module records none
};

// The loaded module that holds `address`, and its version.
ModuleFile ModuleAt(const void* address);

// The library's own module (the one holding TVX_CreateEmptyImage).
ModuleFile LibraryModule();

// One "fmt_*" file beside the library, as the tool found it by loading it.
struct PluginFile {
    std::string name;               // file name
    std::string version;            // release version, empty when it records none
    std::string problem;            // why it serves nothing, empty when it is a plug-in
    uint32_t interfaceVersion = 0;  // fmt_GetVersion
    std::vector<uint32_t> formats;  // the ids its fmt_GetFormatInfo gives
};

// The library's built-in formats (its own fmt_ exports), then every
// plug-in file of the library's folder in name order.
std::vector<PluginFile> FormatModules();

}  // namespace tvxtool
