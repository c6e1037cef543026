// Upside down, one kernel for every format since it moves whole stored rows
// (fill bytes included): rows i and H - 1 - i are swapped through one row
// buffer; the middle row of an odd height stays. Progress results are not
// looked at.
#include <cstring>

#include "frame/allocator.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

ResultCode UpsideDown(Page& page, ProgressFunction progress, void* context) {
    const std::size_t stride = static_cast<std::size_t>(page.stride);
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(stride));
    if (!buffer) return OutOfMemory;
    const std::int32_t height = page.Height();
    const std::int32_t pairs = height / 2;
    progress(1, static_cast<std::uint32_t>(pairs), context);
    for (std::int32_t i = 0; i < pairs; ++i) {
        std::uint8_t* top = page.Row(i);
        std::uint8_t* bottom = page.Row(height - 1 - i);
        std::memcpy(buffer, top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, buffer, stride);
        progress(2, static_cast<std::uint32_t>(i + 1), context);
    }
    MemFree(buffer);
    progress(3, static_cast<std::uint32_t>(pairs), context);
    return kOk;
}

}  // namespace tvx
