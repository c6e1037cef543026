/*
 * Finds, checks, creates and renames files so that new content can take over an existing name. The
 * usual path is to resolve the target, create a temporary file beside it, copy the target's
 * attributes and rename the temporary file over it. RenameReplacing itself uses CreateFileBeside
 * again when the target is held open. The functions share no state except a counter that helps to
 * vary temporary names.
 */
#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tvx::platform {

namespace {

constexpr std::size_t kNameKept = 40;
// Sharing everything keeps these short-lived handles from shutting out other users of the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes a replacing file takes over from the file it replaces.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool CopyText(const char* text, std::size_t length, char* buffer, std::size_t size) {
    // The terminating zero needs a byte too: a text of 10 characters fits from size 11 on. On
    // failure the buffer is left untouched.
    if (length + 1 > size) return false;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

// Returns the length of the folder part, its last separator included, or 0 for a bare name. A
// colon counts only as the second character, as after a drive letter: "C:a.tga" gives 2,
// "C:\x\a.tga" gives 5.
std::size_t FolderLength(const char* path) {
    std::size_t folder = 0;
    for (std::size_t i = 0; path[i]; ++i)
        if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':')) folder = i + 1;
    return folder;
}

// A xorshift step: zero would only ever yield zero, so the caller must seed it with another value.
std::uint32_t NextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The backup flag lets folders be opened as well. Access 0 is enough to query a file without
// asking to read or write it. Links are followed, so the handle is that of the target.
HANDLE OpenForQuery(const char* path, DWORD access) {
    return CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool ResolveFilePath(const char* path, char* buffer, std::size_t size) {
    if (!path || !CopyText(path, std::strlen(path), buffer, size)) return false;
    const DWORD attributes = GetFileAttributesA(path);
    // A missing file or one that is no reparse point keeps the path already copied into the
    // buffer.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A symbolic link: the system names the file it leads to.
    HANDLE file = OpenForQuery(path, 0);
    if (file == INVALID_HANDLE_VALUE) return true;  // a dangling link is written through as it is
    char final[kMaxPathBytes];
    const DWORD length = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    // When the system gives no name that fits, the buffer still holds the path as passed in, which
    // leads to the same file.
    if (length == 0 || length >= sizeof final) return true;
    const char* text = final;
    std::size_t textLength = length;
    // "\\?\C:\..." and "\\?\UNC\server\..." back to plain paths.
    if (std::strncmp(text, "\\\\?\\UNC\\", 8) == 0) {
        // The "C" of "UNC" becomes a backslash and the text starts there: "\\?\UNC\server\share"
        // turns into "\\server\share", 6 characters shorter.
        final[6] = '\\';
        text = final + 6;
        textLength -= 6;
    } else if (std::strncmp(text, "\\\\?\\", 4) == 0) {
        text += 4;
        textLength -= 4;
    }
    return CopyText(text, textLength, buffer, size);
}

PathKind PathKindOf(const char* path) {
    if (!path) return PathKind::Missing;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD reason = GetLastError();
        // Only these two errors prove that nothing is there; a path that cannot be queried for
        // another reason counts as Other.
        return reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? PathKind::Missing : PathKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Other;
    // The attributes are those of the link itself, so opening it shows whether its target exists.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        HANDLE file = OpenForQuery(path, 0);
        if (file == INVALID_HANDLE_VALUE) return PathKind::Other;
        CloseHandle(file);
    }
    return PathKind::File;
}

bool FileWritable(const char* path) {
    if (PathKindOf(path) != PathKind::File) return false;
    const DWORD attributes = GetFileAttributesA(path);
    // If the file has vanished since the check above, INVALID_FILE_ATTRIBUTES has every bit set,
    // so this test returns false then too.
    if (attributes & FILE_ATTRIBUTE_READONLY) return false;
    // Opening for writing with OPEN_EXISTING tests the access rights without changing the content.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // Only a sharing conflict gets a second chance; denied access, for example, is final.
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    // Held open: only readers that allow renames let it be replaced.
    file = OpenForQuery(path, DELETE);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// Builds names from the folder, a dot, up to 40 characters of the target's name and 8 random hex
// digits: "C:\x\a.tga" may give "C:\x\.a.tga.tvx1a2b3c4d.tmp". The file is closed again but stays
// on disk to reserve the name, so the caller must rename or remove it.
bool CreateFileBeside(const char* path, char* buffer, std::size_t size) {
    if (!path || !buffer) return false;
    static volatile LONG serial = 0;
    const std::size_t folder = FolderLength(path);
    const char* name = path + folder;
    std::size_t kept = std::strlen(name);
    if (kept > kNameKept) kept = kNameKept;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Process, time and a per-call counter are mixed so that calls in different processes, or
    // close together in one, are likely to start from different seeds.
    std::uint32_t state = static_cast<std::uint32_t>(GetCurrentProcessId()) * 2654435761u ^
                          static_cast<std::uint32_t>(now.LowPart) ^ GetTickCount() ^
                          (static_cast<std::uint32_t>(InterlockedIncrement(&serial)) * 40503u);
    if (state == 0) state = 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(NextRandom(state)));
        const int written = std::snprintf(buffer, size, "%.*s.%.*s.tvx%s.tmp", static_cast<int>(folder), path,
                                          static_cast<int>(kept), name, unique);
        // snprintf returns the length it needed, so a result of size or more means the name was
        // cut off.
        if (written < 0 || static_cast<std::size_t>(written) >= size) return false;
        // CREATE_NEW checks and creates in one step, so two callers cannot both get the same name.
        HANDLE file = CreateFileA(buffer, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        const DWORD reason = GetLastError();
        // Only a taken name is worth another try; other errors would repeat.
        if (reason != ERROR_FILE_EXISTS && reason != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool CopyFilePermissions(const char* model, const char* file) {
    if (!model || !file) return false;
    const DWORD from = GetFileAttributesA(model);
    const DWORD to = GetFileAttributesA(file);
    if (from == INVALID_FILE_ATTRIBUTES || to == INVALID_FILE_ATTRIBUTES) return false;
    // The kept attributes come from the model, set or cleared, and the rest stay as they are in
    // the file: a file with only ARCHIVE and a model with only HIDDEN give HIDDEN.
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is masked out and used just when nothing
    // else is left.
    const DWORD wanted = (to & ~kKeptAttributes & ~FILE_ATTRIBUTE_NORMAL) | (from & kKeptAttributes);
    return SetFileAttributesA(file, wanted ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

RenameResult RenameReplacing(const char* from, const char* to) {
    if (!from || !to) return RenameResult::Failed;
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return RenameResult::Done;
    const DWORD reason = GetLastError();
    // These two errors are what an open target causes; with any other, moving it aside would not
    // help.
    if (reason != ERROR_ACCESS_DENIED && reason != ERROR_SHARING_VIOLATION) return RenameResult::Failed;
    // The target is open, shared for renames (an image read on demand): it
    // moves aside under a new name, the new file takes its place, and the old
    // one is deleted when its last reader closes it.
    char aside[kMaxPathBytes];
    if (!CreateFileBeside(to, aside, sizeof aside)) return RenameResult::Failed;
    // The replace flag is needed because CreateFileBeside has already created an empty file under
    // this name.
    if (!MoveFileExA(to, aside, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(aside);
        return RenameResult::Failed;
    }
    // The name was freed by the move above, so nothing is to be replaced. If this fails, the old
    // file is moved back, and `from` keeps its name.
    if (!MoveFileExA(from, to, 0)) {
        MoveFileExA(aside, to, 0);
        return RenameResult::Failed;
    }
    DeleteFileA(aside);
    return RenameResult::Done;
}

RenameResult RenameNoReplace(const char* from, const char* to) {
    if (!from || !to) return RenameResult::Failed;
    // Without the replace flag MoveFileExA fails on a taken name, so no separate check is needed
    // that another process could slip past.
    if (MoveFileExA(from, to, 0)) return RenameResult::Done;
    const DWORD reason = GetLastError();
    return reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS ? RenameResult::Exists : RenameResult::Failed;
}

bool RemoveFile(const char* path) { return path && DeleteFileA(path) != FALSE; }

}  // namespace tvx::platform
#endif
