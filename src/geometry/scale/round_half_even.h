// Rounding of non-negative floats to bytes, to the nearest integer with
// halves to even, without the rounding mode of MXCSR: truncation, the exact
// fraction left over, and a step up when that fraction is above one half, or
// is one half and the truncated value odd.
#pragma once

#include <emmintrin.h>

namespace tvx {

// Four lanes, each 0 or above and below 2^24, to 32-bit integers.
inline __m128i RoundHalfEven(__m128 v) {
    const __m128i whole = _mm_cvttps_epi32(v);                      // truncates whatever MXCSR says
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));  // both exact
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(fraction, half));
    const __m128i tie = _mm_castps_si128(_mm_cmpeq_ps(fraction, half));
    const __m128i odd = _mm_srai_epi32(_mm_slli_epi32(whole, 31), 31);
    // The masks are -1 where the value goes up by one.
    return _mm_sub_epi32(whole, _mm_or_si128(above, _mm_and_si128(tie, odd)));
}

// Four 32-bit lanes to bytes in the low 4 bytes, each cut to 0 .. 255. The
// weights of an output add up to 1 only to within rounding, so a sum over a
// very wide window can come out a little above 255.
inline int PackBytes(__m128i lanes) {
    const __m128i words = _mm_packs_epi32(lanes, lanes);
    return _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

}  // namespace tvx
