// Split of an Rgb24 page: each target becomes a Palette8 page of the
// source's attributes whose pixels are one channel's bytes and whose colour
// table is a ramp of that channel. Sixteen pixels at a time are taken apart
// with SSE2 unpacks; the result is the same bytes as the plain loop.
#include <emmintrin.h>

#include "colour/edit/colour_edit_kernels.h"

namespace tvx {

namespace {

// One round of the three-way unpack: with the 48 bytes held as six halves
// H0..H5, the registers become (H0, H3), (H1, H4), (H2, H5) interleaved byte
// by byte. Four rounds gather every third byte: channel 0, 1, 2.
inline void UnpackRound(__m128i& a, __m128i& b, __m128i& c) {
    const __m128i na = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(b, b));
    const __m128i nb = _mm_unpacklo_epi8(_mm_unpackhi_epi64(a, a), c);
    const __m128i nc = _mm_unpacklo_epi8(b, _mm_unpackhi_epi64(c, c));
    a = na;
    b = nb;
    c = nc;
}

}  // namespace

void SplitRgb24Row(const std::uint8_t* in, std::uint8_t* blue, std::uint8_t* green, std::uint8_t* red,
                   std::int32_t width) {
    std::int32_t x = 0;
    for (; x + 16 <= width; x += 16, in += 48) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        for (int round = 0; round < 4; ++round) UnpackRound(a, b, c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x), c);
    }
    for (; x < width; ++x, in += 3) {
        blue[x] = in[0];
        green[x] = in[1];
        red[x] = in[2];
    }
}

namespace {

// Targets are numbered red 0, green 1, blue 2; pixels hold blue first.
ResultCode MakeChannelPage(Page& target, const Page& source, int channel) {
    ResultCode result = CopyPageAttributes(target, source);
    if (result != kOk) return result;
    target.format = kPalette8;
    target.header.bitCount = 8;
    target.header.clrUsed = 256;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        target.colours[i] = ColourEntry{channel == 2 ? level : std::uint8_t{0}, channel == 1 ? level : std::uint8_t{0},
                                        channel == 0 ? level : std::uint8_t{0}, 0};
    }
    return AllocatePixels(target);
}

}  // namespace

ResultCode SplitRgb24(const Page& source, Page* const* targets, ProgressFunction progress, void* context) {
    const std::int32_t width = source.Width(), height = source.Height();
    const auto total = static_cast<std::uint32_t>(height) + 3;
    if (!progress(1, total, context)) return Cancelled;
    bool absent = false;
    for (int k = 0; k < 3; ++k) {
        if (targets[k]) {
            const ResultCode made = MakeChannelPage(*targets[k], source, k);
            if (made != kOk) return made;
        } else {
            absent = true;
        }
        if (!progress(2, static_cast<std::uint32_t>(k) + 1, context)) return Cancelled;
    }
    // Channels without a target are written to one row that is thrown away.
    std::uint8_t* discard = nullptr;
    if (absent && !(discard = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(width) + 16))))
        return OutOfMemory;
    ResultCode result = kOk;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* rows[3];
        for (int k = 0; k < 3; ++k) rows[k] = targets[k] ? targets[k]->Row(y) : discard;
        SplitRgb24Row(source.Row(y), rows[2], rows[1], rows[0], width);
        if (!progress(2, static_cast<std::uint32_t>(y) + 4, context)) {
            result = Cancelled;
            break;
        }
    }
    MemFree(discard);
    if (result == kOk) progress(3, total, context);
    return result;
}

}  // namespace tvx
