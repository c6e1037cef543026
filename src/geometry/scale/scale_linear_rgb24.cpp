// Linear filtering of Rgb24 pages, blue, green and red alike.
#include <emmintrin.h>

#include <cstring>

#include "geometry/scale/linear_rows.h"
#include "geometry/scale/round_half_even.h"
#include "geometry/scale/scale_kernels.h"
#include "geometry/scale/scale_linear.h"

namespace tvx {

namespace {

// One output pixel: its blue, green and red sums in lanes 0 to 2 (lane 3
// carries the next source pixel's blue along and is dropped).
inline __m128 PixelSum(const float* buffer, const Contributions& columns, std::int32_t i, std::int32_t span) {
    const float* p = buffer + 3 * static_cast<std::uint32_t>(columns.First(i));
    const float* w = columns.Group(i >> 2, 0) + (i & 3);
    __m128 sum = _mm_mul_ps(_mm_loadu_ps(p), _mm_set1_ps(w[0]));
    for (std::int32_t t = 1; t < span; ++t)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(p + 3 * t), _mm_set1_ps(w[4 * t])));
    return sum;
}

inline void Store32(std::uint8_t* p, int v) { std::memcpy(p, &v, 4); }

}  // namespace

void HorizontalPassRgb24(const float* buffer, const Contributions& columns, std::uint8_t* row) {
    const std::int32_t width = columns.Outputs(), span = columns.Span();
    std::int32_t i = 0;
    // Four pixels: 16 bytes, each pixel's three followed by a spare one,
    // stored as four overlapping words so that the next pixel overwrites each
    // spare byte. The last one lands past the fourth pixel: on the next
    // pixel, or, when the four end the row (a width that is a multiple of 4,
    // so the row has no fill bytes), on the next row, written after this one,
    // or in the 4 bytes after the last row.
    for (; i + 4 <= width; i += 4) {
        const __m128i q0 = RoundHalfEven(PixelSum(buffer, columns, i, span));
        const __m128i q1 = RoundHalfEven(PixelSum(buffer, columns, i + 1, span));
        const __m128i q2 = RoundHalfEven(PixelSum(buffer, columns, i + 2, span));
        const __m128i q3 = RoundHalfEven(PixelSum(buffer, columns, i + 3, span));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
        std::uint8_t* d = row + 3 * i;
        Store32(d, _mm_cvtsi128_si32(bytes));
        Store32(d + 3, _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
        Store32(d + 6, _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        Store32(d + 9, _mm_cvtsi128_si32(_mm_srli_si128(bytes, 12)));
    }
    for (; i < width; ++i) {
        const int bytes = PackBytes(RoundHalfEven(PixelSum(buffer, columns, i, span)));
        std::uint8_t* d = row + 3 * i;
        d[0] = static_cast<std::uint8_t>(bytes);
        d[1] = static_cast<std::uint8_t>(bytes >> 8);
        d[2] = static_cast<std::uint8_t>(bytes >> 16);
    }
}

ResultCode ScaleLinearRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            ProgressFunction progress, void* context) {
    return ScaleLinearBytes(source, destination, width, height, 3, &HorizontalPassRgb24, progress, context);
}

}  // namespace tvx
