// Inversion kernels: every byte of a Gray8 or Rgb24 page's storage, 64
// bytes a step with SSE2, or the colour-table entries in use of a palette
// page.
#include <emmintrin.h>

#include <cstring>

#include "colour/edit/colour_edit_kernels.h"

namespace tvx {

namespace {

// n is a multiple of 4 (a row's stride).
void InvertBytes(std::uint8_t* p, std::size_t n) {
    // XOR with all ones flips every bit, so 0x00 becomes 0xFF and 0x35 becomes 0xCA.
    const __m128i ones = _mm_set1_epi32(-1);
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        auto* v = reinterpret_cast<__m128i*>(p + i);
        const __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1), c = _mm_loadu_si128(v + 2),
                      d = _mm_loadu_si128(v + 3);
        _mm_storeu_si128(v, _mm_xor_si128(a, ones));
        _mm_storeu_si128(v + 1, _mm_xor_si128(b, ones));
        _mm_storeu_si128(v + 2, _mm_xor_si128(c, ones));
        _mm_storeu_si128(v + 3, _mm_xor_si128(d, ones));
    }
    for (; i + 16 <= n; i += 16) {
        auto* v = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(v, _mm_xor_si128(_mm_loadu_si128(v), ones));
    }
    // At most three words are left here, and a multiple of 4 makes the loop end exactly on n: for
    // n = 92 the loops above take 64 and 16 bytes and this one the last 12.
    for (; i < n; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, p + i, 4);
        word = ~word;
        std::memcpy(p + i, &word, 4);
    }
}

}  // namespace

void InvertPixelBytes(Page& page, ProgressFunction progress, void* context) {
    const std::int32_t height = page.Height();
    progress(1, static_cast<std::uint32_t>(height), context);
    for (std::int32_t y = 0; y < height; ++y) {
        InvertBytes(page.Row(y), static_cast<std::size_t>(page.stride));
        progress(2, static_cast<std::uint32_t>(y) + 1, context);
    }
    progress(3, static_cast<std::uint32_t>(height), context);
}

void InvertColourTable(Page& page) {
    // A header count above 256, say 300, still inverts only 256 entries.
    const std::uint32_t used = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
    for (std::uint32_t i = 0; i < used; ++i) {
        ColourEntry& e = page.colours[i];
        // The complement is computed as an int, so each result is cut back to a byte: 0x10 gives
        // -17, stored as 0xEF. The reserved byte is flipped too, so a second call restores the
        // entry exactly.
        e = ColourEntry{static_cast<std::uint8_t>(~e.blue), static_cast<std::uint8_t>(~e.green),
                        static_cast<std::uint8_t>(~e.red), static_cast<std::uint8_t>(~e.reserved)};
    }
}

}  // namespace tvx
