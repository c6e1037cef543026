// Loads the built library by name and resolves exports through the public
// header's own prototypes, so the same test source runs on both builds.
//
//   TVX(TVX_CreateEmptyImage)()   calls the export looked up by name.
#pragma once

#include <string>

#include "tvx.h"

namespace tvxtest {

// The loaded library's handle (loaded on first use; the test aborts with a
// message when it cannot be loaded).
void* LibraryHandle();
// The address of an export, or null.
void* FindExport(const char* name);
// Like FindExport, but a missing export aborts the test program.
void* RequireExport(const char* name);
// The folder the library was loaded from, with a trailing separator.
std::string LibraryFolder();

template <typename F>
F Export(const char* name) {
    return reinterpret_cast<F>(RequireExport(name));
}

}  // namespace tvxtest

#define TVX(fn)                                                                  \
    ([]() {                                                                      \
        static const auto resolved = ::tvxtest::Export<decltype(&::fn)>(#fn);   \
        return resolved;                                                         \
    }())
