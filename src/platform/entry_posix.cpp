#ifndef _WIN32
#include <dlfcn.h>

#include "platform/platform.h"

namespace {

// The shared object's own handle: dladdr names the file this function lives
// in, and dlopen with RTLD_NOLOAD turns that into a handle without loading it
// a second time.
void* OwnModuleHandle() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnModuleHandle), &info) || !info.dli_fname) return nullptr;
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // keep no extra reference; the loader holds one
    return handle;
}

__attribute__((constructor)) void LibraryLoaded() { tvx::platform::OnLibraryAttach(OwnModuleHandle()); }
__attribute__((destructor)) void LibraryUnloaded() { tvx::platform::OnLibraryDetach(); }

}  // namespace
#endif
