// What the crop kernels share: the check that the rectangle lies inside the
// source, and the row copy of the byte formats.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/page.h"

namespace tvx {

inline bool InsideSource(const Page& source, const PageRect& r) {
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 &&
           static_cast<std::int64_t>(r.x) + r.width <= source.Width() &&
           static_cast<std::int64_t>(r.y) + r.height <= source.Height();
}

// Copies `bytes` bytes of each of the destination's rows from source row
// y + i at `offset`; the destination's fill bytes stay 0 from the
// allocation. One progress step per row; false when the host cancelled.
inline bool CopyRows(const Page& source, Page& destination, std::int32_t y, std::size_t offset, std::size_t bytes,
                     ProgressFunction progress, void* context) {
    const std::int32_t height = destination.Height();
    for (std::int32_t i = 0; i < height; ++i) {
        std::memcpy(destination.Row(i), source.Row(y + i) + offset, bytes);
        if (!progress(2, static_cast<std::uint32_t>(i + 1), context)) return false;
    }
    return progress(3, static_cast<std::uint32_t>(height), context) != 0;
}

}  // namespace tvx
