#ifndef _WIN32
#ifndef _GNU_SOURCE
#define _GNU_SOURCE  // renameat2
#endif
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace tvx::platform {

namespace {

// Symbolic links followed before giving up, as the system's own limit.
constexpr int kMaxLinks = 40;
// The part of the target's name kept in a temporary file's name.
constexpr std::size_t kNameKept = 40;

bool CopyText(const char* text, std::size_t length, char* buffer, std::size_t size) {
    if (length + 1 > size) return false;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

// The length of the folder part of a path, its last '/' included (0 when
// the path names a file of the current folder).
std::size_t FolderLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

std::uint32_t NextRandom(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

bool ResolveFilePath(const char* path, char* buffer, std::size_t size) {
    if (!path || !CopyText(path, std::strlen(path), buffer, size)) return false;
    char link[kMaxPathBytes];
    char joined[kMaxPathBytes];
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat info;
        if (lstat(buffer, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        const ssize_t length = readlink(buffer, link, sizeof link - 1);
        if (length <= 0) return false;
        link[length] = '\0';
        if (link[0] == '/') {
            if (!CopyText(link, static_cast<std::size_t>(length), buffer, size)) return false;
            continue;
        }
        // A relative link points from the link's own folder.
        const std::size_t folder = FolderLength(buffer);
        if (folder + static_cast<std::size_t>(length) + 1 > sizeof joined) return false;
        std::memcpy(joined, buffer, folder);
        std::memcpy(joined + folder, link, static_cast<std::size_t>(length) + 1);
        if (!CopyText(joined, folder + static_cast<std::size_t>(length), buffer, size)) return false;
    }
    return false;  // a loop, or too many links
}

PathKind PathKindOf(const char* path) {
    struct stat info;
    if (!path || lstat(path, &info) != 0) return PathKind::Missing;
    if (stat(path, &info) != 0) return PathKind::Other;
    return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

bool FileWritable(const char* path) {
    struct stat info;
    if (!path || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // A privileged process may open any file for writing; a file nobody may
    // write counts as read-only all the same.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool CreateFileBeside(const char* path, char* buffer, std::size_t size) {
    if (!path || !buffer) return false;
    static std::atomic<std::uint32_t> serial{0};
    const std::size_t folder = FolderLength(path);
    const char* name = path + folder;
    std::size_t kept = std::strlen(name);
    if (kept > kNameKept) kept = kNameKept;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint32_t state = static_cast<std::uint32_t>(getpid()) * 2654435761u ^ static_cast<std::uint32_t>(now.tv_nsec) ^
                          static_cast<std::uint32_t>(now.tv_sec) ^ (serial.fetch_add(1) * 40503u) ^
                          static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&state));
    if (state == 0) state = 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "%08x", static_cast<unsigned>(NextRandom(state)));
        // ".name.tvx1a2b3c4d.tmp" in the target's folder, hidden from listings.
        const int written = std::snprintf(buffer, size, "%.*s.%.*s.tvx%s.tmp", static_cast<int>(folder), path,
                                          static_cast<int>(kept), name, unique);
        if (written < 0 || static_cast<std::size_t>(written) >= size) return false;
        const int fd = open(buffer, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool CopyFilePermissions(const char* model, const char* file) {
    struct stat info;
    if (!model || !file || stat(model, &info) != 0) return false;
    return chmod(file, info.st_mode & 0777) == 0;
}

RenameResult RenameReplacing(const char* from, const char* to) {
    return from && to && rename(from, to) == 0 ? RenameResult::Done : RenameResult::Failed;
}

RenameResult RenameNoReplace(const char* from, const char* to) {
    if (!from || !to) return RenameResult::Failed;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return RenameResult::Done;
    if (errno == EEXIST) return RenameResult::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return RenameResult::Failed;
    // A file system without the no-replace rename: a new hard link fails
    // when the name is taken, which is just as atomic.
    if (link(from, to) == 0) {
        unlink(from);
        return RenameResult::Done;
    }
    return errno == EEXIST ? RenameResult::Exists : RenameResult::Failed;
}

bool RemoveFile(const char* path) { return path && unlink(path) == 0; }

}  // namespace tvx::platform
#endif
