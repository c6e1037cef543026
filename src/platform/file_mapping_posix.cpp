/*
 * Implements disk files, positioned reads and writes, and shared memory mappings on POSIX calls. A
 * file handle from OpenDiskFile also serves as the mapping handle: CreateMapping checks or extends
 * the length and returns the same value, from which MapView maps ranges. The file must therefore
 * stay open until the last view has been mapped.
 */
#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

// Files are descriptors carried as (descriptor + 1), so that a valid file is
// never null. A mapping needs no object of its own here: it is the file,
// made long enough for a writable mapping, and views are mapped from it.
namespace tvx::platform {

namespace {

int Descriptor(void* file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }
// Descriptor 0 becomes handle 1, and Descriptor takes the 1 off again.
void* FromDescriptor(int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1); }

}  // namespace

void* OpenDiskFile(const char* name, FileDisposition disposition, bool writable, FileOpenError* error) {
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    switch (disposition) {
    case FileDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileDisposition::OpenExisting: break;
    case FileDisposition::OpenAlways: flags |= O_CREAT; break;
    }
    // Set ahead of the checks so that each early return reports a failure; only an existing file
    // gets its own code.
    if (error) *error = FileOpenError::Other;
    if (!name) return nullptr;
    int fd = open(name, flags, 0644);
    if (fd < 0) {
        if (error && errno == EEXIST) *error = FileOpenError::Exists;
        return nullptr;
    }
    struct stat info;
    // Directories, pipes and devices are refused, since sizes, offsets and mappings here assume a
    // regular file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    if (error) *error = FileOpenError::None;
    return FromDescriptor(fd);
}

void CloseDiskFile(void* file) {
    if (file) close(Descriptor(file));
}

bool DiskFileSize(void* file, std::uint64_t* size) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) return false;
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// Returns the bytes read, which is less than `count` at the end of the file. An error gives -1
// even when earlier passes read something.
std::int64_t ReadDiskFile(void* file, std::uint64_t offset, void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t got = pread(Descriptor(file), bytes + done, count - done, static_cast<off_t>(offset + done));
        // A signal interrupted the call before any data moved, so the same range is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

std::int64_t WriteDiskFile(void* file, std::uint64_t offset, const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = pwrite(Descriptor(file), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        // Unlike the read, an error after some progress returns the partial count, so callers must
        // compare the result with `count`.
        if (put <= 0) return done ? static_cast<std::int64_t>(done) : -1;
        done += static_cast<std::uint32_t>(put);
    }
    return done;
}

bool SetDiskFileLength(void* file, std::uint32_t length) {
    return ftruncate(Descriptor(file), static_cast<off_t>(length)) == 0;
}

void* CreateMapping(void* file, std::uint32_t size, bool writable) {
    std::uint64_t current = 0;
    if (size == 0 || !DiskFileSize(file, &current)) return nullptr;
    // Touching a mapped page wholly past the end of the file raises SIGBUS, so a short file is
    // extended first, or refused when read-only. A longer file keeps its length.
    if (current < size) {
        if (!writable || !SetDiskFileLength(file, size)) return nullptr;
    }
    return file;
}

// The mapping is the file handle itself, which CloseDiskFile closes; closing it here would close
// the descriptor twice.
void CloseMapping(void*) {}

void* MapView(void* mapping, std::uint32_t offset, std::uint32_t size, bool writable) {
    if (size == 0) return nullptr;
    // MAP_SHARED carries writes through the view to the file. The offset has to be a multiple of
    // the system's page size.
    void* view = mmap(nullptr, size, writable ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_SHARED,
                      Descriptor(mapping), static_cast<off_t>(offset));
    return view == MAP_FAILED ? nullptr : view;
}

void UnmapView(void* view, std::uint32_t size) {
    // `size` must be the mapped size, or the pages beyond it stay mapped.
    if (view) munmap(view, size);
}

// Offsets that are multiples of 65536 also suit mmap with pages of 4096 or 16384 bytes.
std::uint32_t MappingGranularity() { return 65536u; }

}  // namespace tvx::platform
#endif
