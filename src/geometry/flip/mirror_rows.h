// Mirrors (left and right swapped), in place through one row buffer: each
// row is built reversed in the buffer and copied back over the row's pixel
// bytes. A mirror cannot be cancelled: progress results are not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/allocator.h"
#include "model/page.h"

namespace tvx {

// Room in the row buffer for vector stores that run up to 16 bytes before
// or after a row.
constexpr std::size_t kMirrorBufferSlack = 16;

// Reverse (in, out, width) writes the row's pixels reversed into the buffer;
// rowBytes of it are copied back.
template <void (*Reverse)(const std::uint8_t*, std::uint8_t*, std::int32_t)>
ResultCode MirrorEachRow(Page& page, std::size_t rowBytes, ProgressFunction progress, void* context) {
    const std::size_t bufferBytes = static_cast<std::size_t>(page.stride) + 2 * kMirrorBufferSlack;
    auto* block = static_cast<std::uint8_t*>(MemAlloc(bufferBytes));
    if (!block) return OutOfMemory;
    std::uint8_t* const buffer = block + kMirrorBufferSlack;
    const std::int32_t height = page.Height();
    progress(1, static_cast<std::uint32_t>(height), context);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = page.Row(y);
        Reverse(row, buffer, page.Width());
        std::memcpy(row, buffer, rowBytes);
        progress(2, static_cast<std::uint32_t>(y + 1), context);
    }
    MemFree(block);
    progress(3, static_cast<std::uint32_t>(height), context);
    return kOk;
}

}  // namespace tvx
