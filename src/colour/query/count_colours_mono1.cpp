// Distinct bits of a Mono1 page: 1 when every pixel has the first pixel's
// bit, else 2. Rows are compared 32 pixels a word against a word of the first
// bit; only the first width bits of each row count.
#include <cstring>

#include "colour/query/colour_count_kernels.h"

namespace tvx {

namespace {

// Bytes in memory order, so the leftmost pixel is the top bit.
inline std::uint32_t LoadMsbFirst(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// True when the row's width bits all equal `fill` (all zeros or all ones).
// Whole words are compared as they lie in memory: a word of equal bits reads
// the same in either byte order. The last word, which may end inside the
// row's fill bits, is masked; it lies inside the stride, a multiple of 4.
bool RowIsUniform(const std::uint8_t* row, std::int32_t width, std::uint32_t fill) {
    const std::int32_t words = width / 32;
    for (std::int32_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, row + 4 * i, 4);
        if (word != fill) return false;
    }
    const std::int32_t rest = width % 32;
    if (rest == 0) return true;
    const std::uint32_t mask = ~0u << (32 - rest);
    return ((LoadMsbFirst(row + 4 * words) ^ fill) & mask) == 0;
}

}  // namespace

ResultCode CountColoursMono1(const Page& page, ProgressFunction progress, void* context) {
    const std::int32_t width = page.Width(), height = page.Height();
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    if (height == 0 || width == 0) {
        progress(3, static_cast<std::uint32_t>(height), context);
        return 0;
    }
    const std::uint32_t fill = page.bits[0] & 0x80 ? ~0u : 0u;
    ResultCode count = 1;
    for (std::int32_t y = 0; y < height; ++y) {
        if (!RowIsUniform(page.Row(y), width, fill)) {
            count = 2;
            break;
        }
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, context)) return Cancelled;
    }
    progress(3, static_cast<std::uint32_t>(height), context);
    return count;
}

}  // namespace tvx
