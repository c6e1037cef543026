/*
 * Loads a plug-in module from the library's folder the first time its name is asked for, resolves
 * its exports into a function table and keeps the table under that name. Later requests return the
 * stored table, and a module or export that cannot be found ends the process with a message.
 */
#include "plugin_module.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tvx_loader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tvxtest {

namespace {

void* Require(void* module, const std::string& file, const char* name) {
#ifdef _WIN32
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    void* address = dlsym(module, name);
#endif
    if (!address) {
        std::fprintf(stderr, "%s does not export %s\n", file.c_str(), name);
        std::abort();
    }
    return address;
}

}  // namespace

const FmtTable& PluginModule(const char* name) {
    // Map entries do not move when others are added, so references returned earlier stay valid.
    static std::map<std::string, FmtTable> loaded;
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
#ifdef _WIN32
    const std::string file = LibraryFolder() + name + ".dll";
    void* module = reinterpret_cast<void*>(LoadLibraryA(file.c_str()));
#else
    const std::string file = LibraryFolder() + name + ".so";
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!module) {
        std::fprintf(stderr, "cannot load %s\n", file.c_str());
        std::abort();
    }
// One name serves as both the symbol to look up and the source of the prototype.
#define TVXTEST_FROM_MODULE(fn) reinterpret_cast<decltype(&::fn)>(Require(module, file, #fn))
    return loaded.emplace(name, TVXTEST_FMT_TABLE(TVXTEST_FROM_MODULE)).first->second;
#undef TVXTEST_FROM_MODULE
}

}  // namespace tvxtest
