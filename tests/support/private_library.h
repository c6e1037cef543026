// A copy of the built library in a folder of the test's, loaded beside
// whatever the test puts there (a scanning module, say), as a host would
// install it. Each copy is a library of its own: its own library object from
// load to unload, so that state the library keeps until it is unloaded
// starts afresh for every test.
//
//   tvxtest::TempFolder folder;
//   tvxtest::PrivateLibrary library(folder.Folder());
//   auto create = library.Get<decltype(&TVX_CreateEmptyImage)>("TVX_CreateEmptyImage");
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tvxtest {

class PrivateLibrary {
public:
    // Copies the built library into `folder` and loads the copy.
    explicit PrivateLibrary(const std::string& folder) {
        const std::filesystem::path built(TVX_LIBRARY_FILE);
        path_ = (std::filesystem::path(folder) / built.filename()).string();
        std::error_code error;
        std::filesystem::copy_file(built, path_, std::filesystem::copy_options::overwrite_existing, error);
        if (!error) Load();
    }
    ~PrivateLibrary() { Unload(); }
    PrivateLibrary(const PrivateLibrary&) = delete;
    PrivateLibrary& operator=(const PrivateLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Unloading tears the library object down: its images, plug-ins and
    // scanning sources go.
    void Unload() {
        if (!handle_) return;
#ifdef _WIN32
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
    }

    // An export of the copy, or null.
    template <typename F>
    F Get(const char* name) const {
        if (!handle_) return nullptr;
#ifdef _WIN32
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name)));
#else
        return reinterpret_cast<F>(dlsym(handle_, name));
#endif
    }

private:
    void Load() {
#ifdef _WIN32
        handle_ = reinterpret_cast<void*>(LoadLibraryA(path_.c_str()));
#else
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }

    std::string path_;
    void* handle_ = nullptr;
};

}  // namespace tvxtest

// An export of a private library with the public header's prototype.
#define TVX_OF(library, fn) ((library).Get<decltype(&::fn)>(#fn))
