// Mirror of Rgb24 pages.
#include <cstring>

#include "frame/sse2_bytes.h"
#include "geometry/flip/mirror_rows.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

// Pixel W - 1 - j of out = pixel j of in, 3 bytes each, reading forwards.
// Five pixels (15 bytes) are reversed per register. The register is loaded
// from the byte before them and stored one byte early, so its spare byte
// lands on a pixel that a later (lower) group writes, or in the slack before
// the buffer; no load reads outside the row's pixels.
void ReverseRow24(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    const __m128i pixel = _mm_setr_epi8(0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i at4 = pixel, at7 = _mm_slli_si128(pixel, 3), at10 = _mm_slli_si128(pixel, 6);
    std::memcpy(out + 3 * (width - 1), in, 3);
    std::int32_t j = 1;
    for (; j + 5 <= width; j += 5) {
        // Bytes 1..15 hold pixels j..j+4; they go to bytes 13, 10, 7, 4, 1.
        // The shifts that move the end pixels also clear what is around them
        // (byte 0 is the spare byte).
        const __m128i v = sse2::Load(in + 3 * j - 1);
        __m128i r = _mm_and_si128(v, at7);
        r = _mm_or_si128(r, _mm_srli_si128(v, 12));
        r = _mm_or_si128(r, _mm_slli_si128(_mm_srli_si128(v, 1), 13));
        r = _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(v, 6), at4));
        r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(v, 6), at10));
        sse2::Store(out + 3 * (width - 5 - j) - 1, r);
    }
    for (; j < width; ++j) std::memcpy(out + 3 * (width - 1 - j), in + 3 * j, 3);
}

}  // namespace

ResultCode Mirror24(Page& page, ProgressFunction progress, void* context) {
    return MirrorEachRow<&ReverseRow24>(page, static_cast<std::size_t>(page.Width()) * 3, progress, context);
}

}  // namespace tvx
