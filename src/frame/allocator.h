// The library's one allocator. New blocks are zero-filled, a resize keeps the
// contents up to the smaller size and zero-fills what it adds, and blocks are
// freed one by one. Blocks under 64 KiB (with their 16-byte header) come from
// the heap, larger ones from whole 4,096-byte pages.
#pragma once

#include <cstddef>

namespace tvx {

void* MemAlloc(std::size_t size);
// A block whose contents are unspecified, for a buffer that the caller
// overwrites entirely at once: a large block reused from the cache is not
// cleared first. Freed, resized and failing like any other block.
void* MemAllocUncleared(std::size_t size);
// Null on failure, with the old block untouched. MemResize(nullptr, n)
// allocates.
void* MemResize(void* block, std::size_t size);
// Grows or shrinks the block only if it can stay where it is.
bool MemResizeInPlace(void* block, std::size_t size);
void MemFree(void* block);
std::size_t MemSize(const void* block);
// Returns the large blocks kept for reuse to the system (at unload).
void MemReleaseCache();
// A copy of a NUL-terminated text (its length plus one byte), or null.
char* MemDupString(const char* text);

// Test hook: the next `count` allocations succeed, the ones after fail, until
// reset with a negative count.
void MemFailAfter(int count);

// Base of the library's classes: new-expressions use the library allocator and
// yield null instead of throwing when memory runs out.
struct Allocated {
    static void* operator new(std::size_t size) noexcept { return MemAlloc(size); }
    static void operator delete(void* block) noexcept { MemFree(block); }
};

}  // namespace tvx
