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
    std::uint32_t* cache = nullptr;
    std::int32_t* errors = nullptr;  // two rows of (width + 2) x 3
    ~DitherMemory() {
        MemFree(cache);
        MemFree(errors);
    }
};

// C division of the accumulated error plus 8, trunc((e + 8) / 16): toward
// zero.
inline std::int32_t Sixteenths(std::int32_t biased) { return biased / 16; }

inline std::int32_t Clamp(std::int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

bool OctreeQuantizer::Dither() {
    DitherMemory memory;
    const std::uint64_t rowValues = (static_cast<std::uint64_t>(width) + 2u) * 3u;
    if (rowValues * 2u * sizeof(std::int32_t) > 0x7FFFFFFFu) return false;
    memory.cache = static_cast<std::uint32_t*>(MemAlloc(kCacheEntries * sizeof(std::uint32_t)));
    memory.errors = static_cast<std::int32_t*>(MemAlloc(static_cast<std::size_t>(rowValues * 2u * 4u)));
    if (!memory.cache || !memory.errors) return false;
    // An entry is index << 24 | the index's colour (blue in the low byte); no
    // entry holds index 0 with a colour other than entry 0's.
    auto entryOf = [this](std::uint32_t index) {
        return index << 24 | static_cast<std::uint32_t>(paletteBlue[index]) |
               static_cast<std::uint32_t>(paletteGreen[index]) << 8 |
               static_cast<std::uint32_t>(paletteRed[index]) << 16;
    };
    const std::uint32_t unknown = entryOf(0) ^ 1u;
    for (std::uint32_t k = 0; k < kCacheEntries; ++k) memory.cache[k] = unknown;
    std::int32_t* rows[2] = {memory.errors, memory.errors + rowValues};

    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::uint32_t>(y) * sourceStride;
        std::uint8_t* out = destination + static_cast<std::uint32_t>(y) * destinationStride;
        std::int32_t* current = rows[y & 1];
        std::int32_t* next = rows[(y & 1) ^ 1];
        // The edge entries only take error pushed off the row and are never
        // read; clearing them keeps tall pages from overflowing them.
        const std::uint64_t edge = static_cast<std::uint64_t>(width + 1) * 3u;
        for (int c = 0; c < 3; ++c) current[c] = next[c] = current[edge + c] = next[edge + c] = 0;

        const bool leftward = (y & 1) == 0;
        const std::int32_t step = leftward ? -1 : 1;
        const std::int32_t d3 = 3 * step;
        // 7/16 of the previous pixel's error, plus the 8 of the rounding.
        std::int32_t carryBlue = 8, carryGreen = 8, carryRed = 8;
        for (std::int32_t i = 0, x = leftward ? width - 1 : 0; i < width; ++i, x += step) {
            const std::uint8_t* p = in + 3 * x;
            std::int32_t* e = current + 3 * (x + 1);
            std::int32_t* below = next + 3 * (x + 1);
            const std::int32_t vb = Clamp(p[0] + Sixteenths(e[0] + carryBlue));
            const std::int32_t vg = Clamp(p[1] + Sixteenths(e[1] + carryGreen));
            const std::int32_t vr = Clamp(p[2] + Sixteenths(e[2] + carryRed));
            const std::uint32_t key = (static_cast<std::uint32_t>(vb >> 2) << 12) |
                                      (static_cast<std::uint32_t>(vg >> 2) << 6) | static_cast<std::uint32_t>(vr >> 2);
            std::uint32_t found = memory.cache[key];
            if (__builtin_expect(found == unknown, 0)) {
                found = entryOf(NearestIndex(static_cast<std::uint32_t>(vb), static_cast<std::uint32_t>(vg),
                                             static_cast<std::uint32_t>(vr)));
                memory.cache[key] = found;
            }
            out[x] = static_cast<std::uint8_t>(found >> 24);
            const std::int32_t eb = vb - static_cast<std::int32_t>(found & 0xFFu);
            const std::int32_t eg = vg - static_cast<std::int32_t>((found >> 8) & 0xFFu);
            const std::int32_t er = vr - static_cast<std::int32_t>((found >> 16) & 0xFFu);
            e[0] = e[1] = e[2] = 0;
            carryBlue = 7 * eb + 8;
            carryGreen = 7 * eg + 8;
            carryRed = 7 * er + 8;
            below[-d3] += 3 * eb;
            below[-d3 + 1] += 3 * eg;
            below[-d3 + 2] += 3 * er;
            below[0] += 5 * eb;
            below[1] += 5 * eg;
            below[2] += 5 * er;
            below[d3] += eb;
            below[d3 + 1] += eg;
            below[d3 + 2] += er;
        }
    }
    return true;
}

}  // namespace tvx
