/*
 * Loads DLLs, looks up their exports and paths, and lists the files of a folder that match a
 * pattern. Modules are HMODULE values passed as plain pointers.
 */
#ifdef _WIN32
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace tvx::platform {

void* LoadDynamicLibrary(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }

void* LoadDynamicLibraryWithItsFolder(const char* path) {
    // The altered search order needs a full path; Windows leaves its effect on a relative one
    // undefined.
    return reinterpret_cast<void*>(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void FreeDynamicLibrary(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* DynamicLibrarySymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::size_t ModuleFileName(void* module, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    char path[MAX_PATH + 1];
    // A null module stands for the program's own executable.
    DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), path, MAX_PATH);
    // A cut-off path is reported with the full buffer length, so MAX_PATH means truncated. The
    // last test keeps a byte for the terminating zero.
    if (length == 0 || length >= MAX_PATH || length >= size) return 0;
    std::memcpy(buffer, path, length);
    buffer[length] = '\0';
    return length;
}

char PathSeparator() { return '\\'; }

const char* PluginFilePattern() { return "fmt_*.dll"; }

const char* DynamicLibrarySuffix() { return ".dll"; }

void ForEachMatchingFile(const char* directory, const char* pattern, FoundFileVisitor visit, void* context) {
    char query[MAX_PATH + 1];
    std::size_t folder = std::strlen(directory), name = std::strlen(pattern);
    if (folder + name >= sizeof query) return;
    std::memcpy(query, directory, folder);
    // Copies the pattern's terminating zero as well: "C:\p\" and "fmt_*.dll" make 14 characters
    // and 15 bytes.
    std::memcpy(query + folder, pattern, name + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(query, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The name has no folder and lies in a record the next search step overwrites, so a
        // visitor must copy what it keeps.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) visit(found.cFileName, context);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace tvx::platform
#endif
