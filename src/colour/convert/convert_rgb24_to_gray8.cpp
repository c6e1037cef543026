// Rgb24 -> Gray8: each pixel becomes the grey level of its red, green and
// blue. Sixteen pixels at a time go through SSE2 with the same integer sums
// as the scalar rule, so both give the same bytes.
#include <emmintrin.h>

#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"
#include "colour/convert/grey_row.h"

namespace tvx {

namespace {

// Four pixels starting at p, one per dword: blue | green << 8 | red << 16 |
// (the next pixel's blue) << 24. Reads 12 bytes and one more.
inline __m128i FourPixels(const std::uint8_t* p) {
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(conversion::LoadLe32(p)));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(conversion::LoadLe32(p + 3)));
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(conversion::LoadLe32(p + 6)));
    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(conversion::LoadLe32(p + 9)));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

// (306 red + 601 green + 117 blue) >> 10 of four pixels, one per dword. The
// sums stay below 2^18, so the 32-bit lanes hold them exactly.
inline __m128i GreyOfFour(__m128i pixels) {
    const __m128i blueRed = _mm_and_si128(pixels, _mm_set1_epi32(0x00FF00FF));
    const __m128i green = _mm_srli_epi16(pixels, 8);  // high word: the next pixel's byte, weighted 0
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((306 << 16) | 117)),
                                      _mm_madd_epi16(green, _mm_set1_epi32(601)));
    return _mm_srli_epi32(sum, 10);
}

}  // namespace

void Rgb24RowToGrey(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    std::int32_t x = 0;
    // Sixteen pixels a step; one pixel more must follow, as each four-pixel
    // load reads a byte beyond its pixels.
    for (; x + 17 <= width; x += 16, in += 48, out += 16) {
        const __m128i low = _mm_packs_epi32(GreyOfFour(FourPixels(in)), GreyOfFour(FourPixels(in + 12)));
        const __m128i high = _mm_packs_epi32(GreyOfFour(FourPixels(in + 24)), GreyOfFour(FourPixels(in + 36)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    }
    for (; x < width; ++x, in += 3) *out++ = GrayLevel(in[2], in[1], in[0]);
}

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
                                  [width](const std::uint8_t* in, std::uint8_t* out) { Rgb24RowToGrey(in, out, width); });
}

}  // namespace tvx
