// Mirror of Mono1 pages.
#include "frame/sse2_bytes.h"
#include "geometry/bit_reverse.h"
#include "geometry/flip/mirror_rows.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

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

}  // namespace

ResultCode MirrorMono1(Page& page, ProgressFunction progress, void* context) {
    const std::size_t rowBytes = (static_cast<std::size_t>(page.Width()) + 7) / 8;
    return MirrorEachRow<&ReverseRowMono1>(page, rowBytes, progress, context);
}

}  // namespace tvx
