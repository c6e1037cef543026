/*
 * Blends the source rows that feed one destination row into a row of floats, which the horizontal
 * pass then filters across. It takes 16 bytes at a time down all the rows before moving right,
 * then the leftover bytes singly. The sums stay unrounded here.
 */
#include <emmintrin.h>

#include <cstring>

#include "geometry/scale/linear_rows.h"

namespace tvx {

namespace {

// 16 bytes as four vectors of four floats.
struct Floats16 {
    __m128 v[4];
};
inline Floats16 Widen(const std::uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Pairing with zero bytes widens without sign: 200 becomes 0x00C8, then 0x000000C8, then
    // 200.0.
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
    return {{_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)),
             _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))}};
}

}  // namespace

void VerticalPass(const std::uint8_t* top, std::int32_t stride, std::int32_t count, const float* weights,
                  std::uint32_t bytes, float* buffer) {
    // With no rows to blend the result is zero, and neither top nor weights is read.
    if (count <= 0) {
        std::memset(buffer, 0, static_cast<std::size_t>(bytes) * sizeof(float));
        return;
    }
    const std::size_t step = static_cast<std::uint32_t>(stride);
    std::uint32_t b = 0;
    for (; b + 16 <= bytes; b += 16) {
        const std::uint8_t* p = top + b;
        __m128 w = _mm_set1_ps(weights[0]);
        Floats16 in = Widen(p);
        __m128 a0 = _mm_mul_ps(in.v[0], w), a1 = _mm_mul_ps(in.v[1], w);
        __m128 a2 = _mm_mul_ps(in.v[2], w), a3 = _mm_mul_ps(in.v[3], w);
        for (std::int32_t t = 1; t < count; ++t) {
            p += step;
            // Weights of four destination rows are interleaved, so this row's next one lies four
            // floats on: lane 2 uses floats 2, 6 and 10 of its group.
            w = _mm_set1_ps(weights[4 * t]);
            in = Widen(p);
            a0 = _mm_add_ps(a0, _mm_mul_ps(in.v[0], w));
            a1 = _mm_add_ps(a1, _mm_mul_ps(in.v[1], w));
            a2 = _mm_add_ps(a2, _mm_mul_ps(in.v[2], w));
            a3 = _mm_add_ps(a3, _mm_mul_ps(in.v[3], w));
        }
        _mm_storeu_ps(buffer + b, a0);
        _mm_storeu_ps(buffer + b + 4, a1);
        _mm_storeu_ps(buffer + b + 8, a2);
        _mm_storeu_ps(buffer + b + 12, a3);
    }
    // Of 37 bytes, 5 are left for here; another 16-byte load would read past the row's samples.
    for (; b < bytes; ++b) {
        const std::uint8_t* p = top + b;
        float sum = weights[0] * static_cast<float>(*p);
        for (std::int32_t t = 1; t < count; ++t) {
            p += step;
            sum += weights[4 * t] * static_cast<float>(*p);
        }
        buffer[b] = sum;
    }
}

}  // namespace tvx
