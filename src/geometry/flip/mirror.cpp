// Mirrors (left and right swapped), in place through one row buffer: each
// row is built reversed in the buffer and copied back over the row's pixel
// bytes. A mirror cannot be cancelled: progress results are not looked at.
#include <cstring>

#include "frame/allocator.h"
#include "geometry/bit_reverse.h"
#include "geometry/geometry_kernels.h"
#include "geometry/sse2_bytes.h"

namespace tvx {

namespace {

// Room in the row buffer for vector stores that run up to 16 bytes before
// or after a row.
constexpr std::size_t kBufferSlack = 16;

// out[W - 1 - j] = in[j]. The row is read forwards, which keeps the
// hardware prefetchers ahead of it; the buffer is written backwards.
void ReverseRow8(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    std::int32_t j = 0;
    for (; j + 16 <= width; j += 16) sse2::Store(out + width - 16 - j, sse2::ReverseBytes(sse2::Load(in + j)));
    for (; j < width; ++j) out[width - 1 - j] = in[j];
}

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

// Output pixel j = input pixel W - 1 - j. The B bytes of the row, reversed
// byte order and bit order, hold the padded row reversed; shifting that left
// by the pad p = 8B - W moves pixel W - 1 to the front, and the bits beyond
// the width come in as 0 from a zero byte after the row.
void ReverseRowMono1(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    const std::int32_t bytes = (width + 7) / 8;
    const int pad = 8 * bytes - width;
    std::int32_t k = 0;
    for (; k + 16 <= bytes; k += 16)
        sse2::Store(out + bytes - 16 - k, sse2::ReverseBitsInBytes(sse2::ReverseBytes(sse2::Load(in + k))));
    for (; k < bytes; ++k) out[bytes - 1 - k] = kBitReversed[in[k]];
    out[bytes] = 0;
    if (pad == 0) return;
    const sse2::ByteJoin join(pad);
    k = 0;
    // Each step reads bytes k..k+16 before writing k..k+15, so the bytes it
    // needs are still the reversed ones.
    for (; k + 16 <= bytes; k += 16) sse2::Store(out + k, join(sse2::Load(out + k), sse2::Load(out + k + 1)));
    for (; k < bytes; ++k) out[k] = static_cast<std::uint8_t>((out[k] << pad) | (out[k + 1] >> (8 - pad)));
}

template <void (*Reverse)(const std::uint8_t*, std::uint8_t*, std::int32_t)>
ResultCode MirrorEachRow(Page& page, std::size_t rowBytes, ProgressFunction progress, void* context) {
    auto* block = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(page.stride) + 2 * kBufferSlack));
    if (!block) return OutOfMemory;
    std::uint8_t* const buffer = block + kBufferSlack;
    const std::int32_t height = page.Height();
    progress(1, static_cast<std::uint32_t>(height), context);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = page.Row(y);
        Reverse(row, buffer, page.Width());
        std::memcpy(row, buffer, rowBytes);
        progress(2, static_cast<std::uint32_t>(y + 1), context);
    }
    MemFree(block);
    progress(3, static_cast<std::uint32_t>(height), context);
    return kOk;
}

}  // namespace

ResultCode Mirror8(Page& page, ProgressFunction progress, void* context) {
    return MirrorEachRow<&ReverseRow8>(page, static_cast<std::size_t>(page.Width()), progress, context);
}

ResultCode Mirror24(Page& page, ProgressFunction progress, void* context) {
    return MirrorEachRow<&ReverseRow24>(page, static_cast<std::size_t>(page.Width()) * 3, progress, context);
}

ResultCode MirrorMono1(Page& page, ProgressFunction progress, void* context) {
    const std::size_t rowBytes = (static_cast<std::size_t>(page.Width()) + 7) / 8;
    return MirrorEachRow<&ReverseRowMono1>(page, rowBytes, progress, context);
}

}  // namespace tvx
