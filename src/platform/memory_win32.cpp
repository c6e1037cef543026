/*
 * Takes small blocks from the process heap and large ones from VirtualAlloc, which hands out
 * zeroed pages. Each kind must be freed by its own function.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

void* HeapBlockAlloc(std::size_t size) {
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

// The heap knows the old size itself. Added bytes are zeroed reliably only because HeapBlockAlloc
// zeroes from the start.
void* HeapBlockResize(void* block, std::size_t, std::size_t newSize) {
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, newSize);
}

bool HeapBlockResizeInPlace(void* block, std::size_t, std::size_t newSize) {
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY | HEAP_REALLOC_IN_PLACE_ONLY, block,
                       newSize) != nullptr;
}

void HeapBlockFree(void* block) { HeapFree(GetProcessHeap(), 0, block); }

void* PageBlockAlloc(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

// MEM_RELEASE demands size 0 and the address VirtualAlloc returned.
void PageBlockFree(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

bool PageBlocksReusable() { return true; }

}  // namespace tvx::platform
#endif
