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

// Large blocks freed recently, kept for reuse: operations build their result
// in a scratch page and free the old buffer, so the next page of the same
// size is very often asked for at once. Clearing a reused block costs a
// fraction of what fresh pages cost (one fault per page on first touch).
// The slots are taken and filled with atomic exchanges, so calls from two
// threads never wait for each other.
constexpr int kCacheSlots = 4;
constexpr std::size_t kCacheLimit = 160u * 1024 * 1024;
std::atomic<BlockHeader*> g_cache[kCacheSlots];
std::atomic<std::size_t> g_cachedBytes{0};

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

// A cached block of at least `total` bytes and not much more, or null.
BlockHeader* TakeCached(std::size_t total) {
    for (auto& slot : g_cache) {
        BlockHeader* block = slot.exchange(nullptr, std::memory_order_acquire);
        if (!block) continue;
        if (block->reserved >= total && block->reserved - total <= total / 4) {
            g_cachedBytes.fetch_sub(block->reserved);
            return block;
        }
        BlockHeader* expected = nullptr;
        if (!slot.compare_exchange_strong(expected, block, std::memory_order_release)) {
            g_cachedBytes.fetch_sub(block->reserved);
            platform::PageBlockFree(block, block->reserved);
        }
    }
    return nullptr;
}

void FreePages(BlockHeader* block) {
    const std::size_t bytes = block->reserved;
    if (!platform::PageBlocksReusable() || bytes > kCacheLimit) {
        platform::PageBlockFree(block, bytes);
        return;
    }
    // The block freed last is the likeliest to be asked for next: older
    // blocks make room for it.
    for (auto& slot : g_cache) {
        if (g_cachedBytes.load() + bytes <= kCacheLimit) break;
        if (BlockHeader* old = slot.exchange(nullptr, std::memory_order_acquire)) {
            g_cachedBytes.fetch_sub(old->reserved);
            platform::PageBlockFree(old, old->reserved);
        }
    }
    g_cachedBytes.fetch_add(bytes);
    for (auto& slot : g_cache) {
        BlockHeader* expected = nullptr;
        if (slot.compare_exchange_strong(expected, block, std::memory_order_release)) return;
    }
    // Every slot is taken: the oldest entry goes.
    static std::atomic<unsigned> next{0};
    BlockHeader* old = g_cache[next.fetch_add(1) % kCacheSlots].exchange(block, std::memory_order_acq_rel);
    if (old) {
        g_cachedBytes.fetch_sub(old->reserved);
        platform::PageBlockFree(old, old->reserved);
    }
}

void* RawAlloc(std::size_t size, bool clear) {
    if (Oversized(size) || InjectedFailure()) return nullptr;
    std::size_t total = size + kHeader;
    BlockHeader* header;
    bool pages = total >= kHeapLimit;
    if (pages) {
        total = (total + kPageSize - 1) & ~(kPageSize - 1);
        header = TakeCached(total);
        if (header) {
            total = header->reserved;
            std::memset(header, 0, clear ? kHeader + size : kHeader);
        } else {
            header = static_cast<BlockHeader*>(platform::PageBlockAlloc(total));
        }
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

void* MemAlloc(std::size_t size) { return RawAlloc(size, true); }

void* MemAllocUncleared(std::size_t size) { return RawAlloc(size, false); }

void MemFree(void* block) {
    if (!block) return;
    BlockHeader* header = HeaderOf(block);
    if (header->fromPages)
        FreePages(header);
    else
        platform::HeapBlockFree(header);
}

void MemReleaseCache() {
    for (auto& slot : g_cache) {
        if (BlockHeader* block = slot.exchange(nullptr)) {
            g_cachedBytes.fetch_sub(block->reserved);
            platform::PageBlockFree(block, block->reserved);
        }
    }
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
    if (!block) return RawAlloc(size, true);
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
    void* fresh = RawAlloc(size, true);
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
