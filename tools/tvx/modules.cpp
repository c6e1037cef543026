// The library's module, the plug-in files beside it and their versions:
// the one file of the tool that loads modules and reads their records.
#include "modules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tvx.h"
#include "tvx_plugin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

namespace tvxtool {

namespace {

// Copies through memcpy because the bytes may lie at any alignment; the value is read in the
// host's byte order.
uint32_t ReadU32(const unsigned char* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

#if defined(_WIN32)

const char kLibraryFile[] = "tvx_core.dll";
const char kPluginSuffix[] = ".dll";

// The fixed part of the module's VERSIONINFO resource as "major.minor.patch"
// (and ".build" when the build number is not 0).
std::string VersionOfModule(HMODULE module) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16) /* RT_VERSION */);
    if (!found) return std::string();
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
    if (!data) return std::string();
    // VS_VERSIONINFO: a 6-byte header and the key "VS_VERSION_INFO" in
    // UTF-16, padded to 4 bytes, then the 52-byte VS_FIXEDFILEINFO that
    // starts with its signature.
    const DWORD kFixedSize = 52;
    // The key's 16 UTF-16 units, terminator included, end at byte 38, so the signature is expected
    // at offset 40. The scan steps by 4 to keep to the padding, and its size test keeps every read
    // below inside the resource.
    for (DWORD at = 0; at + kFixedSize <= size && at <= 64; at += 4) {
        if (ReadU32(data + at) != 0xFEEF04BDu) continue;
        const uint32_t high = ReadU32(data + at + 8), low = ReadU32(data + at + 12);
        char text[48];
        if (low & 0xFFFFu)
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(high >> 16), unsigned(high & 0xFFFFu),
                          unsigned(low >> 16), unsigned(low & 0xFFFFu));
        else
            std::snprintf(text, sizeof text, "%u.%u.%u", unsigned(high >> 16), unsigned(high & 0xFFFFu),
                          unsigned(low >> 16));
        return text;
    }
    return std::string();
}

ModuleFile DescribeModule(HMODULE module) {
    ModuleFile file;
    if (!module) return file;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A path that does not fit makes the call return the full buffer size, so a cut-off path is
    // dropped and file.path stays empty. The version is still read.
    if (length > 0 && length < MAX_PATH) file.path = path;
    file.version = VersionOfModule(module);
    return file;
}

void* OpenModule(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void CloseModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
void* Symbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
// The loaded library (the command imports it), opened once more.
void* OpenLibrary() { return OpenModule(kLibraryFile); }

// The suffix constant is lower case, so lowering the name's side alone makes "FMT.DLL" match. A
// name that is nothing but the suffix is refused.
bool HasPluginSuffix(const std::string& name) {
    const std::size_t n = sizeof kPluginSuffix - 1;
    if (name.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != kPluginSuffix[i]) return false;
    return true;
}

#else

// OpenLibrary passes this name with RTLD_NOLOAD, which gives null instead of loading the library
// when no loaded object goes by it.
const char kLibraryFile[] = "tvx_core.so";
const char kPluginSuffix[] = ".so";

// Carries the address into the dl_iterate_phdr callback and the version back out; the version
// stays empty when the module has no matching note.
struct NoteSearch {
    uintptr_t address = 0;
    bool found = false;
    std::string version;
};

// The version note ("tvx", type 1) among one note segment's notes.
bool FindVersionNote(const unsigned char* notes, std::size_t size, std::string& version) {
    // Name and description are each padded to 4 bytes: a length of 5 takes up 8, a length of 4
    // stays 4.
    auto aligned = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    std::size_t at = 0;
    // The size tests in the loop keep `at` from passing `size`, so this unsigned subtraction
    // cannot wrap. 12 bytes is the fixed note header: two lengths and the type.
    while (size - at >= 12) {
        const std::size_t nameSize = ReadU32(notes + at), descriptionSize = ReadU32(notes + at + 4);
        const uint32_t type = ReadU32(notes + at + 8);
        const std::size_t name = at + 12;
        if (aligned(nameSize) > size - name) return false;
        const std::size_t description = name + aligned(nameSize);
        if (aligned(descriptionSize) > size - description) return false;
        // The name length counts the terminating NUL, hence 4 for "tvx", and the comparison covers
        // that NUL too.
        if (nameSize == 4 && std::memcmp(notes + name, "tvx", 4) == 0 && type == 1) {
            const char* text = reinterpret_cast<const char*>(notes + description);
            // strnlen stops at the description's end, so text stored without a terminator is not
            // read past its note.
            version.assign(text, strnlen(text, descriptionSize));
            return true;
        }
        at = description + aligned(descriptionSize);
    }
    return false;
}

// Called once per loaded object by dl_iterate_phdr. It first looks for a loadable segment around
// the address, and only in that object searches the notes; a nonzero return ends the walk.
int VisitObject(dl_phdr_info* info, std::size_t, void* context) {
    auto* search = static_cast<NoteSearch*>(context);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Testing address >= start first keeps the subtraction from wrapping. With start 0x1000
        // and size 0x200, 0x11FF is inside and 0x1200 is not.
        holds = segment.p_type == PT_LOAD && search->address >= start && search->address - start < segment.p_memsz;
    }
    if (!holds) return 0;
    search->found = true;
    // An object can have several note segments, for example one for a build id, so the search goes
    // on until one holds the version.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        if (FindVersionNote(notes, segment.p_memsz, search->version)) break;
    }
    return 1;
}

// RTLD_NOW resolves every function at load time, so a plug-in with missing dependencies fails here
// and not in the middle of a later call. RTLD_LOCAL keeps its names out of the lookups of other
// modules.
void* OpenModule(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void CloseModule(void* module) { dlclose(module); }
// Only the module's own exports count, as for the library: dlsym also
// searches the libraries the module depends on.
void* Symbol(void* module, const char* name) {
    void* symbol = dlsym(module, name);
    link_map* map = nullptr;
    Dl_info info{};
    // dladdr names the file that really holds the symbol; if it differs from the module's own
    // link-map name, the symbol came from a dependency and counts as missing.
    if (!symbol || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !dladdr(symbol, &info) ||
        !info.dli_fname || std::strcmp(info.dli_fname, map->l_name) != 0)
        return nullptr;
    return symbol;
}
// The loaded library, found by its shared-object name.
void* OpenLibrary() { return dlopen(kLibraryFile, RTLD_LAZY | RTLD_NOLOAD); }

// Unlike the Windows variant, the comparison is case-sensitive.
bool HasPluginSuffix(const std::string& name) {
    const std::size_t n = sizeof kPluginSuffix - 1;
    return name.size() > n && name.compare(name.size() - n, n, kPluginSuffix) == 0;
}

#endif

// A module opened for the length of a scope.
class OpenedModule {
public:
    // Takes over one reference to the module; null is accepted and then nothing is closed.
    explicit OpenedModule(void* module) : module_(module) {}
    ~OpenedModule() {
        if (module_) CloseModule(module_);
    }
    // A copy would close the same reference twice.
    OpenedModule(const OpenedModule&) = delete;
    OpenedModule& operator=(const OpenedModule&) = delete;
    void* get() const { return module_; }

private:
    void* module_;
};

// The functions every plug-in exports (fmt_SetHostFunctions is optional).
const char* const kPluginExports[] = {
    "fmt_GetVersion",    "fmt_GetFormatsCount",  "fmt_GetFormatInfo", "fmt_CreateInterface", "fmt_DestroyInterface",
    "fmt_GetPagesCount", "fmt_GetPageInfo",      "fmt_DecodePage",    "fmt_DecodeAllPages",  "fmt_VerifySaveFMT",
    "fmt_EncodePage",    "fmt_InsertEncodePage", "fmt_DeletePage",    "fmt_MovePage",        "fmt_SetFunctions",
};

// What the module's fmt_ exports tell about it.
PluginFile DescribePlugin(void* module, const std::string& name) {
    PluginFile plugin;
    plugin.name = name;
    // Checks every name before anything is called, so the casts and calls below never meet a null
    // pointer. The first missing export ends up in the problem text.
    for (const char* function : kPluginExports) {
        if (!Symbol(module, function)) {
            plugin.problem = std::string("not a plug-in: no ") + function;
            return plugin;
        }
    }
    void* getVersion = Symbol(module, "fmt_GetVersion");
    // Looks the module up by the address of its own export, so no path is needed and the built-in
    // formats go through the same code.
    plugin.version = ModuleAt(getVersion).version;
    plugin.interfaceVersion = reinterpret_cast<TVX_fmt_GetVersion>(getVersion)();
    const uint32_t count = reinterpret_cast<TVX_fmt_GetFormatsCount>(Symbol(module, "fmt_GetFormatsCount"))();
    const auto getInfo = reinterpret_cast<TVX_fmt_GetFormatInfo>(Symbol(module, "fmt_GetFormatInfo"));
    // The cap bounds the loop whatever count the module reports: 300 would ask for indexes 0 to
    // 255 only.
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        TVX_FormatInfo info = {};
        info.size = sizeof info;
        // An index that reports an error is skipped without ending the list; if all fail, the
        // module counts as serving no format.
        if (getInfo(static_cast<int32_t>(i), &info) >= 0) plugin.formats.push_back(info.id);
    }
    if (plugin.formats.empty()) plugin.problem = "serves no format";
    return plugin;
}

}  // namespace

ModuleFile ModuleAt(const void* address) {
#if defined(_WIN32)
    HMODULE module = nullptr;
    // The lookup takes no reference, so there is nothing to free, but the handle is good only
    // while something else keeps the module loaded.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return ModuleFile();
    return DescribeModule(module);
#else
    ModuleFile file;
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fname) return file;
    std::error_code error;
    // The loader may report the name relative to the working directory. The error-code overload
    // does not throw on failure; the loader's name is then used as it is.
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    file.path = error ? std::string(info.dli_fname) : path.string();
    NoteSearch search;
    search.address = reinterpret_cast<uintptr_t>(address);
    dl_iterate_phdr(&VisitObject, &search);
    file.version = search.version;
    return file;
#endif
}

ModuleFile LibraryModule() {
    OpenedModule library(OpenLibrary());
    void* function = library.get() ? Symbol(library.get(), "TVX_CreateEmptyImage") : nullptr;
    // The exported symbol is preferred because the address the tool itself sees for an imported
    // function may be a stub inside the executable, which would name the wrong module.
    return ModuleAt(function ? function : reinterpret_cast<const void*>(&TVX_CreateEmptyImage));
}

std::vector<PluginFile> FormatModules() {
    std::vector<PluginFile> modules;
    OpenedModule library(OpenLibrary());
    // Without the library there is no folder to search, so the list is empty.
    if (!library.get()) return modules;
    const ModuleFile libraryFile = ModuleAt(Symbol(library.get(), "TVX_CreateEmptyImage"));
    modules.push_back(DescribePlugin(library.get(), std::filesystem::path(libraryFile.path).filename().string()));

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(libraryFile.path).parent_path();
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty iteration, leaving just
    // the built-in entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, 4, "fmt_") == 0 && HasPluginSuffix(name) && entry.is_regular_file(error))
            names.push_back(name);
    }
    // Directory iteration has no defined order; sorting keeps the listing the same from run to
    // run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Each plug-in stays open for one pass of the loop only. That is enough because
        // DescribePlugin returns copied strings and numbers, no pointers into the module.
        OpenedModule plugin(OpenModule((folder / name).string()));
        if (!plugin.get()) {
            // A file that fails to load is still listed, with its reason, so that it does not
            // vanish from the output.
            PluginFile unloadable;
            unloadable.name = name;
            unloadable.problem = "cannot be loaded";
            modules.push_back(unloadable);
            continue;
        }
        modules.push_back(DescribePlugin(plugin.get(), name));
    }
    return modules;
}

}  // namespace tvxtool
