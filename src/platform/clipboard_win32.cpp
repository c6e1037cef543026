/*
 * Thin wrappers over the Windows clipboard and global memory blocks. The clipboard must be open
 * while it is emptied, read or filled, and closed afterwards.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

bool OpenClipboardForTask() { return OpenClipboard(nullptr) != FALSE; }

void CloseClipboardOfTask() { CloseClipboard(); }

bool EmptyOpenClipboard() { return EmptyClipboard() != FALSE; }

bool ClipboardHolds(std::uint32_t format) { return IsClipboardFormatAvailable(format) != FALSE; }

// The handle stays the clipboard's property: the caller must not free it.
void* ClipboardHandle(std::uint32_t format) { return GetClipboardData(format); }

// On success the system owns the block; on failure the caller still has to free it.
bool PutOnClipboard(std::uint32_t format, void* handle) { return SetClipboardData(format, handle) != nullptr; }

// A movable block yields a handle, not an address; GlobalBlockLock gives the pointer.
void* GlobalBlockAlloc(std::size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }

void GlobalBlockFree(void* block) {
    if (block) GlobalFree(static_cast<HGLOBAL>(block));
}

void* GlobalBlockLock(void* block) { return block ? GlobalLock(static_cast<HGLOBAL>(block)) : nullptr; }

void GlobalBlockUnlock(void* block) {
    if (block) GlobalUnlock(static_cast<HGLOBAL>(block));
}

std::size_t GlobalBlockSize(void* block) { return block ? GlobalSize(static_cast<HGLOBAL>(block)) : 0; }

}  // namespace tvx::platform
#endif
