// Loading the scanning module from the library's own folder.
#include <cstring>

#include "platform/platform.h"
#include "scan/scanning.h"

namespace tvx {

namespace {

// Looks up one symbol and stores it as the function pointer type of the given member. A missing
// symbol yields false, which ends the chain of lookups in LoadScanningModule.
template <typename F>
bool Resolve(void* module, const char* name, F& function) {
    function = reinterpret_cast<F>(platform::DynamicLibrarySymbol(module, name));
    return function != nullptr;
}

// The module's path: the library's own file name with its last part
// replaced. False when the library has no file (linked in directly) or the
// path does not fit.
bool ModulePath(const ImageLibrary& library, char* path, std::size_t size) {
    if (!library.moduleInstance || platform::ModuleFileName(library.moduleInstance, path, size) == 0) return false;
    char* separator = std::strrchr(path, platform::PathSeparator());
    if (!separator) return false;
    const char* stem = "tvx_twain";
    const char* suffix = platform::DynamicLibrarySuffix();
    // Counts the separator too, so "/opt/x/" gives 7 and the new name starts right behind it.
    const std::size_t folder = static_cast<std::size_t>(separator + 1 - path);
    const std::size_t stemLength = std::strlen(stem), suffixLength = std::strlen(suffix);
    // Equality is refused as well, since the terminating zero needs a byte: 7 + 9 + 3 for ".so" is
    // 19 and takes a buffer of 20.
    if (folder + stemLength + suffixLength >= size) return false;
    std::memcpy(path + folder, stem, stemLength);
    // The extra byte copies the terminating zero, which also cuts off what remains of a longer old
    // name.
    std::memcpy(path + folder + stemLength, suffix, suffixLength + 1);
    return true;
}

}  // namespace

bool LoadScanningModule(ImageLibrary& library) {
    auto& state = library.scanning;
    if (state.module) return true;
    char path[platform::kMaxPathBytes];
    if (!ModulePath(library, path, sizeof path)) return false;
    void* module = platform::LoadDynamicLibraryWithItsFolder(path);
    if (!module) return false;
    // Filled locally, so an incomplete module leaves the library's state untouched.
    ScanningFunctions f;
    const bool complete = Resolve(module, "Init", f.Init) && Resolve(module, "Acquire", f.Acquire) &&
                          Resolve(module, "Close", f.Close) && Resolve(module, "GETImageHandler", f.GETImageHandler) &&
                          Resolve(module, "WIA_Init", f.WIA_Init) &&
                          Resolve(module, "WIA_SelectSource", f.WIA_SelectSource) &&
                          Resolve(module, "WIA_Start", f.WIA_Start) && Resolve(module, "WIA_Close", f.WIA_Close) &&
                          Resolve(module, "WIA_GETImageHandler", f.WIA_GETImageHandler);
    if (!complete) {
        platform::FreeDynamicLibrary(module);
        return false;
    }
    // A non-null module therefore implies that all nine pointers are set; the acquisitions call
    // them without checking each one.
    state.module = module;
    state.functions = f;
    return true;
}

}  // namespace tvx
