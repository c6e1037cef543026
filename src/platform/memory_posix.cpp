#ifndef _WIN32
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Under AddressSanitizer large blocks come from the heap too, so that every
// pixel buffer is bounds-checked and leak-checked like the small ones.
#if defined(__SANITIZE_ADDRESS__)
#define TVX_PAGES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_PAGES_FROM_HEAP 1
#endif
#endif

namespace tvx::platform {

void* HeapBlockAlloc(std::size_t size) { return std::calloc(1, size ? size : 1); }

void* HeapBlockResize(void* block, std::size_t oldSize, std::size_t newSize) {
    void* grown = std::realloc(block, newSize ? newSize : 1);
    if (grown && newSize > oldSize) std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}

bool HeapBlockResizeInPlace(void*, std::size_t oldSize, std::size_t newSize) {
    // The C heap cannot promise to keep a block in place; only shrinking
    // within the block's bookkeeping is safe without moving it.
    return newSize <= oldSize;
}

void HeapBlockFree(void* block) { std::free(block); }

void* PageBlockAlloc(std::size_t size) {
#ifdef TVX_PAGES_FROM_HEAP
    return std::calloc(1, size);
#else
    // Pre-faulting the pages in one call is far cheaper than one fault per
    // page on first touch; the kernel hands them out zeroed either way.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
#endif
}

bool PageBlocksReusable() {
#ifdef TVX_PAGES_FROM_HEAP
    return false;
#else
    return true;
#endif
}

void PageBlockFree(void* block, std::size_t size) {
#ifdef TVX_PAGES_FROM_HEAP
    (void)size;
    std::free(block);
#else
    munmap(block, size);
#endif
}

}  // namespace tvx::platform
#endif
