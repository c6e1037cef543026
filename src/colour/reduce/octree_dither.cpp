// Serpentine Floyd-Steinberg error diffusion. Row 0 and every even row run
// from right to left, odd rows from left to right. Each channel's adjusted
// value is clamp(source + trunc((error + 8) / 16)); the index of an adjusted
// colour comes from the nearest search, cached under its top six bits per
// channel, so every later colour with the same key takes the first one's
// index. The error against the palette colour goes 7/16 to the next pixel,
// 3/16 diagonally behind, 5/16 below and 1/16 diagonally ahead.
#include "colour/reduce/octree_quantizer.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

constexpr std::uint32_t kCacheEntries = 1u << 18;

struct DitherMemory {
    std::int32_t* cache = nullptr;
    std::int32_t* errors = nullptr;  // two rows of (width + 2) x 3
    ~DitherMemory() {
        MemFree(cache);
        MemFree(errors);
    }
};

// C division of the accumulated error: trunc((e + 8) / 16).
inline std::int32_t Sixteenths(std::int32_t e) { return (e + 8) / 16; }

}  // namespace

bool OctreeQuantizer::Dither() {
    DitherMemory memory;
    const std::uint64_t rowValues = (static_cast<std::uint64_t>(width) + 2u) * 3u;
    memory.cache = static_cast<std::int32_t*>(MemAlloc(kCacheEntries * sizeof(std::int32_t)));
    memory.errors = static_cast<std::int32_t*>(MemAlloc(static_cast<std::size_t>(rowValues * 2u * 4u)));
    if (!memory.cache || !memory.errors) return false;
    for (std::uint32_t i = 0; i < kCacheEntries; ++i) memory.cache[i] = -1;
    // 0 for -256..-1, the value for 0..255, 255 for 256..511.
    std::uint8_t clamp[768];
    for (std::int32_t i = 0; i < 768; ++i) clamp[i] = static_cast<std::uint8_t>(i < 256 ? 0 : i < 512 ? i - 256 : 255);
    const std::uint8_t* clampAt = clamp + 256;
    std::int32_t* rows[2] = {memory.errors, memory.errors + rowValues};

    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::uint32_t>(y) * sourceStride;
        std::uint8_t* out = destination + static_cast<std::uint32_t>(y) * destinationStride;
        std::int32_t* current = rows[y & 1];
        std::int32_t* next = rows[(y & 1) ^ 1];
        // The edge entries only take error pushed off the row and are never
        // read; clearing them keeps tall pages from overflowing them.
        current[0] = current[1] = current[2] = 0;
        next[0] = next[1] = next[2] = 0;
        const std::uint64_t edge = static_cast<std::uint64_t>(width + 1) * 3u;
        current[edge] = current[edge + 1] = current[edge + 2] = 0;
        next[edge] = next[edge + 1] = next[edge + 2] = 0;

        const bool leftward = (y & 1) == 0;
        const std::int32_t step = leftward ? -1 : 1;
        const std::int32_t d3 = 3 * step;
        for (std::int32_t i = 0, x = leftward ? width - 1 : 0; i < width; ++i, x += step) {
            const std::uint8_t* p = in + 3 * x;
            std::int32_t* e = current + 3 * (x + 1);
            std::int32_t* below = next + 3 * (x + 1);
            const std::int32_t vb = clampAt[p[0] + Sixteenths(e[0])];
            const std::int32_t vg = clampAt[p[1] + Sixteenths(e[1])];
            const std::int32_t vr = clampAt[p[2] + Sixteenths(e[2])];
            const std::uint32_t key = (static_cast<std::uint32_t>(vb >> 2) << 12) |
                                      (static_cast<std::uint32_t>(vg >> 2) << 6) | static_cast<std::uint32_t>(vr >> 2);
            std::int32_t index = memory.cache[key];
            if (index < 0) {
                index = static_cast<std::int32_t>(NearestIndex(
                    static_cast<std::uint32_t>(vb), static_cast<std::uint32_t>(vg), static_cast<std::uint32_t>(vr)));
                memory.cache[key] = index;
            }
            out[x] = static_cast<std::uint8_t>(index);
            const std::int32_t err[3] = {vb - paletteBlue[index], vg - paletteGreen[index], vr - paletteRed[index]};
            for (int c = 0; c < 3; ++c) {
                e[c] = 0;
                e[d3 + c] += 7 * err[c];
                below[-d3 + c] += 3 * err[c];
                below[c] += 5 * err[c];
                below[d3 + c] += err[c];
            }
        }
    }
    return true;
}

}  // namespace tvx
