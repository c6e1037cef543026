#include "frame/allocator.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace tvx {

namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kHeapLimit = 64 * 1024;

// Every block starts with a 16-byte header; the caller sees what follows it.
struct BlockHeader {
    std::size_t size;      // bytes the caller asked for
    std::size_t reserved;  // bytes reserved for the whole block, header included
    std::uint32_t fromPages;
    std::uint32_t pad;
};
static_assert(sizeof(BlockHeader) <= kHeader, "block header must fit in 16 bytes");

std::atomic<int> g_failAfter{-1};

bool InjectedFailure() {
    int left = g_failAfter.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) return true;
        if (g_failAfter.compare_exchange_weak(left, left - 1)) return false;
    }
    return false;
}

BlockHeader* HeaderOf(const void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(block)) - kHeader);
}

bool Oversized(std::size_t size) { return size > SIZE_MAX - kHeader - kPageSize; }

void* RawAlloc(std::size_t size) {
    if (Oversized(size) || InjectedFailure()) return nullptr;
    std::size_t total = size + kHeader;
    BlockHeader* header;
    bool pages = total >= kHeapLimit;
    if (pages) {
        total = (total + kPageSize - 1) & ~(kPageSize - 1);
        header = static_cast<BlockHeader*>(platform::PageBlockAlloc(total));
    } else {
        header = static_cast<BlockHeader*>(platform::HeapBlockAlloc(total));
    }
    if (!header) return nullptr;
    header->size = size;
    header->reserved = total;
    header->fromPages = pages ? 1 : 0;
    return reinterpret_cast<char*>(header) + kHeader;
}

}  // namespace

void* MemAlloc(std::size_t size) { return RawAlloc(size); }

void MemFree(void* block) {
    if (!block) return;
    BlockHeader* header = HeaderOf(block);
    if (header->fromPages)
        platform::PageBlockFree(header, header->reserved);
    else
        platform::HeapBlockFree(header);
}

std::size_t MemSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

bool MemResizeInPlace(void* block, std::size_t size) {
    if (!block || Oversized(size)) return false;
    BlockHeader* header = HeaderOf(block);
    std::size_t total = size + kHeader;
    if (header->fromPages) {
        if (total > header->reserved) return false;
    } else {
        if (total >= kHeapLimit) return false;
        if (InjectedFailure()) return false;
        if (!platform::HeapBlockResizeInPlace(header, header->reserved, total)) return false;
        header->reserved = total;
    }
    if (size > header->size) std::memset(static_cast<char*>(block) + header->size, 0, size - header->size);
    header->size = size;
    return true;
}

void* MemResize(void* block, std::size_t size) {
    if (!block) return RawAlloc(size);
    if (MemResizeInPlace(block, size)) return block;
    BlockHeader* header = HeaderOf(block);
    std::size_t total = size + kHeader;
    if (!header->fromPages && total < kHeapLimit && !Oversized(size)) {
        if (InjectedFailure()) return nullptr;
        auto* moved = static_cast<BlockHeader*>(platform::HeapBlockResize(header, header->reserved, total));
        if (!moved) return nullptr;
        if (size > moved->size) std::memset(reinterpret_cast<char*>(moved) + kHeader + moved->size, 0, size - moved->size);
        moved->size = size;
        moved->reserved = total;
        return reinterpret_cast<char*>(moved) + kHeader;
    }
    void* fresh = RawAlloc(size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, header->size < size ? header->size : size);
    MemFree(block);
    return fresh;
}

char* MemDupString(const char* text) {
    if (!text) return nullptr;
    std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(MemAlloc(length + 1));
    if (copy) std::memcpy(copy, text, length);  // the terminator is already zero
    return copy;
}

void MemFailAfter(int count) { g_failAfter.store(count < 0 ? -1 : count); }

}  // namespace tvx
