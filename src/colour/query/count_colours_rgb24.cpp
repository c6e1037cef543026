// Distinct colours of an Rgb24 page: one bit per colour in a set of 2^24
// bits, then a parallel bit count of the set.
#include <emmintrin.h>

#include <cstring>

#include "colour/query/colour_count_kernels.h"

namespace tvx {

namespace {

constexpr std::size_t kSetWords = (1u << 24) / 32;

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The set word of the pixels marked last is kept in a register until a
// pixel falls into another word: runs of close colours (as photographs and
// drawings have) then cost no memory access, and no store waits for the one
// before it.
struct Marker {
    std::uint32_t* set;
    std::uint32_t index = 0;
    std::uint32_t bits = 0;
    void Mark(std::uint32_t colour) {
        const std::uint32_t word = colour >> 5, bit = 1u << (colour & 31);
        if (word == index) {
            bits |= bit;
        } else {
            set[index] |= bits;
            index = word;
            bits = bit;
        }
    }
    void Flush() { set[index] |= bits; }
};

// Marks the width pixels of one row. Four pixels are three 32-bit loads;
// the colour of each is its three bytes as a little-endian value. Nothing
// beyond 3 x width bytes is read.
void MarkRow(Marker& m, const std::uint8_t* p, std::int32_t width) {
    std::int32_t x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
        const std::uint32_t a = Load32(p), b = Load32(p + 4), c = Load32(p + 8);
        m.Mark(a & 0xFFFFFFu);
        m.Mark((a >> 24) | ((b & 0xFFFFu) << 8));
        m.Mark((b >> 16) | ((c & 0xFFu) << 16));
        m.Mark(c >> 8);
    }
    for (; x < width; ++x, p += 3)
        m.Mark(p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16);
}

// The number of set bits: each 16-byte block is reduced to bit counts per
// byte (pairs, nibbles, bytes), which are summed into two 64-bit lanes.
std::uint32_t CountBits(const std::uint32_t* set) {
    const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    const auto* blocks = reinterpret_cast<const __m128i*>(set);
    for (std::size_t i = 0; i < kSetWords / 4; ++i) {
        __m128i v = _mm_loadu_si128(blocks + i);
        v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi64(v, 1), m1));
        v = _mm_add_epi8(_mm_and_si128(v, m2), _mm_and_si128(_mm_srli_epi64(v, 2), m2));
        v = _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi64(v, 4)), m4);
        total = _mm_add_epi64(total, _mm_sad_epu8(v, zero));
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(total)) +
           static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total)));
}

}  // namespace

ResultCode CountColoursRgb24(const Page& page, ProgressFunction progress, void* context) {
    auto* set = static_cast<std::uint32_t*>(MemAlloc(kSetWords * 4));
    if (!set) return OutOfMemory;
    const std::int32_t width = page.Width(), height = page.Height();
    if (!progress(1, static_cast<std::uint32_t>(height), context)) {
        MemFree(set);
        return Cancelled;
    }
    Marker marker{set};
    for (std::int32_t y = 0; y < height; ++y) {
        MarkRow(marker, page.Row(y), width);
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, context)) {
            MemFree(set);
            return Cancelled;
        }
    }
    marker.Flush();
    const std::uint32_t count = CountBits(set);
    MemFree(set);
    progress(3, static_cast<std::uint32_t>(height), context);
    return static_cast<ResultCode>(count);
}

}  // namespace tvx
