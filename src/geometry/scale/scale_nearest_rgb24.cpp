// Nearest-pixel scaling of Rgb24 pages: each pixel moves as its 3 bytes.
#include <cstring>

#include "geometry/scale/scale_kernels.h"
#include "geometry/scale/scale_nearest.h"

namespace tvx {

namespace {

// Every pixel but the last moves as a 32-bit word whose fourth byte the next
// pixel overwrites; the word read may reach one byte past the source pixel,
// into the row's fill bytes, the next row or the 4 bytes after the last row.
void CopyRow24(const std::uint8_t* source, const std::int32_t* columns, std::int32_t width, std::uint8_t* destination) {
    std::uint8_t* d = destination;
    for (std::int32_t i = 0; i + 1 < width; ++i, d += 3) std::memcpy(d, source + columns[i], 4);
    const std::uint8_t* last = source + columns[width - 1];
    d[0] = last[0];
    d[1] = last[1];
    d[2] = last[2];
}

}  // namespace

ResultCode ScaleNearestRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             ProgressFunction progress, void* context) {
    return ScaleNearestBytes(source, destination, width, height, 3, &CopyRow24, progress, context);
}

}  // namespace tvx
