// Rgb24 -> Gray8: each pixel becomes the grey level of its red, green and
// blue. Sixteen pixels at a time go through SSE2 with the same integer sums
// as the scalar rule, so both give the same bytes.
#include <emmintrin.h>

#include "colour/conversion_frame.h"
#include "colour/conversion_kernels.h"

namespace tvx {

namespace {

// Dword j of the result holds bytes 3j .. 3j + 3 of v: four packed pixels,
// each blue | green << 8 | red << 16 | (a byte of the next pixel) << 24.
inline __m128i SpreadPixels(__m128i v) {
    const __m128i m0 = _mm_setr_epi32(-1, 0, 0, 0), m1 = _mm_setr_epi32(0, -1, 0, 0),
                  m2 = _mm_setr_epi32(0, 0, -1, 0), m3 = _mm_setr_epi32(0, 0, 0, -1);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, m0), _mm_and_si128(_mm_slli_si128(v, 1), m1)),
                        _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), m2), _mm_and_si128(_mm_slli_si128(v, 3), m3)));
}

// (306 red + 601 green + 117 blue) >> 10 of four spread pixels, one per dword.
inline __m128i GreyOfFour(__m128i pixels) {
    const __m128i blueRed = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
    const __m128i green = _mm_srli_epi16(pixels, 8);  // high word: the next pixel's byte, weighted 0
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((306 << 16) | 117)),
                                      _mm_madd_epi16(green, _mm_set1_epi32(601)));
    return _mm_srli_epi32(sum, 10);
}

void GreyRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16, in += 48, out += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        const __m128i g0 = GreyOfFour(SpreadPixels(a));
        const __m128i g1 = GreyOfFour(SpreadPixels(_mm_or_si128(_mm_srli_si128(a, 12), _mm_slli_si128(b, 4))));
        const __m128i g2 = GreyOfFour(SpreadPixels(_mm_or_si128(_mm_srli_si128(b, 8), _mm_slli_si128(c, 8))));
        const __m128i g3 = GreyOfFour(SpreadPixels(_mm_srli_si128(c, 4)));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(g0, g1), _mm_packs_epi32(g2, g3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
    for (; x < width; ++x, in += 3) *out++ = GrayLevel(in[2], in[1], in[0]);
}

}  // namespace

ResultCode ConvertRgb24ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kGray8);
    if (result != kOk) return result;
    MakeGreyTable(destination);
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [width](const std::uint8_t* in, std::uint8_t* out) { GreyRow(in, out, width); });
}

}  // namespace tvx
