#include <cstring>

#include "compose/fill/fill_kernels.h"

namespace tvx {

ResultCode FillRgb24(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const PageRect& r = fill.area;
    if (!progress(1, static_cast<std::uint32_t>(r.height), context)) return Cancelled;
    const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 3;
    auto* pattern = static_cast<std::uint8_t*>(MemAlloc(rowBytes + 4));
    if (!pattern) return OutOfMemory;
    const std::uint8_t c[3] = {fill.colour.Blue(), fill.colour.Green(), fill.colour.Red()};
    // Build the row by doubling: a few block copies instead of a loop per pixel.
    std::size_t filled = rowBytes < 3 ? rowBytes : 3;
    std::memcpy(pattern, c, filled);
    while (filled < rowBytes) {
        std::size_t chunk = filled < rowBytes - filled ? filled : rowBytes - filled;
        std::memcpy(pattern + filled, pattern, chunk);
        filled += chunk;
    }
    for (std::int32_t row = 0; row < r.height; ++row) {
        std::memcpy(page.Row(r.y + row) + static_cast<std::size_t>(r.x) * 3, pattern, rowBytes);
        progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    progress(2, static_cast<std::uint32_t>(r.height), context);
    MemFree(pattern);
    return kOk;
}

}  // namespace tvx
