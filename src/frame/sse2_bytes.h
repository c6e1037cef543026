// SSE2 building blocks shared by the kernels of every family. Every routine
// gives exactly the bytes of the plain per-pixel definition.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace tvx::sse2 {

inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Transposes a 16 x 16 block of bytes held as 16 rows: afterwards rows[k]
// holds byte k of every former row. Each round interleaves row i with row
// i + 8, which rotates the 8-bit (row, column) index left by one bit; four
// rounds swap row and column.
inline void Transpose16x16(__m128i rows[16]) {
    for (int round = 0; round < 4; ++round) {
        __m128i next[16];
        for (int i = 0; i < 8; ++i) {
            next[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + 8]);
            next[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + 8]);
        }
        for (int i = 0; i < 16; ++i) rows[i] = next[i];
    }
}

// The 16 bytes in reverse order.
inline __m128i ReverseBytes(__m128i v) {
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    v = _mm_shufflelo_epi16(v, 0x1B);
    v = _mm_shufflehi_epi16(v, 0x1B);
    return _mm_shuffle_epi32(v, 0x4E);
}

// The 8 bits of every byte in reverse order.
inline __m128i ReverseBitsInBytes(__m128i v) {
    const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0F);
    v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), m1), _mm_slli_epi16(_mm_and_si128(v, m1), 1));
    v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), m2), _mm_slli_epi16(_mm_and_si128(v, m2), 2));
    v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), m4), _mm_slli_epi16(_mm_and_si128(v, m4), 4));
    return v;
}

// Per byte: ((a << s) | (b >> (8 - s))) & 0xFF, for 0 < s < 8. This joins
// the bit run of two neighbouring bytes, a on the left.
class ByteJoin {
public:
    explicit ByteJoin(int shift)
        : left_(_mm_cvtsi32_si128(shift)),
          right_(_mm_cvtsi32_si128(8 - shift)),
          leftMask_(_mm_set1_epi8(static_cast<char>(0xFF << shift))),
          rightMask_(_mm_set1_epi8(static_cast<char>(0xFF >> (8 - shift)))) {}
    __m128i operator()(__m128i a, __m128i b) const {
        return _mm_or_si128(_mm_and_si128(_mm_sll_epi16(a, left_), leftMask_),
                            _mm_and_si128(_mm_srl_epi16(b, right_), rightMask_));
    }

private:
    __m128i left_, right_, leftMask_, rightMask_;
};

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace tvx::sse2
