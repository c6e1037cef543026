/*
 * Wraps Win32 file handles, file mappings and views as plain pointers, with null standing for
 * "none". A file from OpenDiskFile serves the positioned reads and writes, the length change and
 * CreateMapping; a mapping in turn gives views through MapView. Each of the three has its own
 * closing call here, and the closing calls ignore null.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

void* OpenDiskFile(const char* name, FileDisposition disposition, bool writable, FileOpenError* error) {
    DWORD creation = OPEN_EXISTING;
    switch (disposition) {
    case FileDisposition::CreateNew: creation = CREATE_NEW; break;
    case FileDisposition::CreateAlways: creation = CREATE_ALWAYS; break;
    case FileDisposition::OpenExisting: creation = OPEN_EXISTING; break;
    case FileDisposition::OpenAlways: creation = OPEN_ALWAYS; break;
    }
    DWORD access = writable ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    // A writer lets in other readers only; a reader lets in other readers and renames or deletion,
    // but no writer.
    const DWORD share = writable ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_DELETE);
    HANDLE file = CreateFileA(name, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD reason = GetLastError();
        if (error)
            *error = (reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS) ? FileOpenError::Exists
                                                                                     : FileOpenError::Other;
        // CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not null, so it is turned
        // into the null that callers and CloseDiskFile test for.
        return nullptr;
    }
    if (error) *error = FileOpenError::None;
    return file;
}

void CloseDiskFile(void* file) {
    if (file) CloseHandle(file);
}

bool DiskFileSize(void* file, std::uint64_t* size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value)) return false;
    *size = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}

std::int64_t ReadDiskFile(void* file, std::uint64_t offset, void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        // The 64-bit position is split in two halves: 0x180000000 gives Offset 0x80000000 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, count - done, &got, &at)) {
            // With an explicit offset, a read starting at or past the end fails with this error
            // instead of returning zero bytes; it ends the loop with the bytes read so far.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t WriteDiskFile(void* file, std::uint64_t offset, const void* buffer, std::uint32_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD put = 0;
        // A write of zero bytes counts as a failure, since the loop would otherwise never advance.
        // Bytes already written are reported in preference to -1.
        if (!WriteFile(file, bytes + done, count - done, &put, &at) || put == 0)
            return done ? static_cast<std::int64_t>(done) : -1;
        done += put;
    }
    return done;
}

bool SetDiskFileLength(void* file, std::uint32_t length) {
    // Passing a high half makes the low half unsigned, so lengths from 2 GiB up do not turn
    // negative. 0xFFFFFFFF is then also a valid result, and only GetLastError tells it from a
    // failure.
    LONG high = 0;
    if (SetFilePointer(file, static_cast<LONG>(length), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    return SetEndOfFile(file) != FALSE;
}

void* CreateMapping(void* file, std::uint32_t size, bool writable) {
    return CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, size, nullptr);
}

void CloseMapping(void* mapping) {
    if (mapping) CloseHandle(mapping);
}

void* MapView(void* mapping, std::uint32_t offset, std::uint32_t size, bool writable) {
    return MapViewOfFile(mapping, writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, offset, size);
}

void UnmapView(void* view, std::uint32_t) {
    if (view) UnmapViewOfFile(view);
}

std::uint32_t MappingGranularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // The fallback keeps the result non-zero, so it can be used as a divisor.
    return info.dwAllocationGranularity ? info.dwAllocationGranularity : 65536u;
}

}  // namespace tvx::platform
#endif
