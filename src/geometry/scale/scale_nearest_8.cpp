// Nearest-pixel scaling of Gray8 and Palette8 pages: bytes move, the colour
// table and its count of colours in use stay.
#include <cstring>

#include "geometry/scale/scale_kernels.h"
#include "geometry/scale/scale_nearest.h"

namespace tvx {

namespace {

void CopyRow8(const std::uint8_t* source, const std::int32_t* columns, std::int32_t width, std::uint8_t* destination) {
    std::int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const std::uint32_t word = source[columns[i]] | source[columns[i + 1]] << 8 | source[columns[i + 2]] << 16 |
                                   static_cast<std::uint32_t>(source[columns[i + 3]]) << 24;
        std::memcpy(destination + i, &word, 4);
    }
    for (; i < width; ++i) destination[i] = source[columns[i]];
}

}  // namespace

ResultCode ScaleNearest8(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                         ProgressFunction progress, void* context) {
    return ScaleNearestBytes(source, destination, width, height, 1, &CopyRow8, progress, context);
}

}  // namespace tvx
