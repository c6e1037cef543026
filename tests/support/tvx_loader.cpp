/*
 * Opens TVX_LIBRARY_FILE once, in the initializer of a function-local static, and keeps that
 * handle for later lookups. RequireExport goes through FindExport, which goes through
 * LibraryHandle, so asking for a first symbol is enough to load the library. LibraryFolder asks
 * the system which file the handle or a known export came from.
 */
#include "tvx_loader.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tvxtest {

void* LibraryHandle() {
    static void* handle = [] {
#ifdef _WIN32
        void* h = reinterpret_cast<void*>(LoadLibraryA(TVX_LIBRARY_FILE));
#else
        void* h = dlopen(TVX_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
#endif
        if (!h) {
            std::fprintf(stderr, "cannot load %s\n", TVX_LIBRARY_FILE);
            std::abort();
        }
        return h;
    }();
    return handle;
}

void* FindExport(const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(LibraryHandle()), name));
#else
    return dlsym(LibraryHandle(), name);
#endif
}

void* RequireExport(const char* name) {
    void* address = FindExport(name);
    if (!address) {
        std::fprintf(stderr, "the library does not export %s\n", name);
        std::abort();
    }
    return address;
}

std::string LibraryFolder() {
    char path[4096] = {};
#ifdef _WIN32
    GetModuleFileNameA(static_cast<HMODULE>(LibraryHandle()), path, sizeof path - 1);
#else
    Dl_info info{};
    if (dladdr(RequireExport("TVX_CreateEmptyImage"), &info) && info.dli_fname)
        std::snprintf(path, sizeof path, "%s", info.dli_fname);
#endif
    std::string full(path);
    std::size_t slash = full.find_last_of("/\\");
    // The cut keeps the separator: /opt/lib/x.so gives /opt/lib/, while a path without one gives
    // an empty string.
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

}  // namespace tvxtest
