// Sizes of the scaling kernels' tables and buffers, computed in 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/allocator.h"

namespace tvx {

// The largest block the kernels ask for: a size that fits a signed 32-bit
// value, as page buffers do.
constexpr std::uint64_t kLargestBlock = 0x7FFFFFFFu;

// a x b, or a value above kLargestBlock when the product would overflow.
constexpr std::uint64_t SizeProduct(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}
constexpr std::uint64_t SizeSum(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A zero-filled block, or null when the size does not fit or memory is short.
inline void* AllocateBlock(std::uint64_t bytes) {
    return bytes <= kLargestBlock ? MemAlloc(static_cast<std::size_t>(bytes)) : nullptr;
}

}  // namespace tvx
