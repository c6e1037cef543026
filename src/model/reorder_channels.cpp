/*
 * Permutes the three colour bytes of a page in place, following one of five fixed orders. An Rgb24
 * page has its pixels rewritten, while a Mono1 or Palette8 page only has its colour table changed,
 * so its index bits stay as they are. Other formats and unknown codes leave the page untouched.
 */
#include <cstdint>

#include "model/page.h"

namespace tvx {

namespace {

// Where each output byte of a colour comes from, per code 1 to 5.
constexpr std::uint8_t kOrder[6][3] = {
    {0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1},
};

template <int A, int B, int C>
void PermuteRows(Page& page) {
    const std::int32_t width = page.Width();
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        std::uint8_t* p = page.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            // All three bytes are read before any is written, since the permutation overwrites its
            // own source. With code 3, bytes 10, 20, 30 become 20, 30, 10.
            std::uint8_t v[3] = {p[0], p[1], p[2]};
            p[0] = v[A];
            p[1] = v[B];
            p[2] = v[C];
        }
    }
}

}  // namespace

void ReorderChannels(Page& page, std::int32_t code) {
    if (code < 1 || code > 5) return;
    if (!page.HasPixels() || page.Width() < 1 || page.Height() < 1) return;
    const std::uint8_t* order = kOrder[code];
    if (page.format == kRgb24) {
        if (!page.bits) return;
        // Each permutation gets its own loop so the byte moves are fixed.
        switch (code) {
        case 1: PermuteRows<1, 0, 2>(page); break;
        case 2: PermuteRows<2, 1, 0>(page); break;
        case 3: PermuteRows<1, 2, 0>(page); break;
        case 4: PermuteRows<0, 2, 1>(page); break;
        case 5: PermuteRows<2, 0, 1>(page); break;
        }
    } else if (page.format == kMono1 || page.format == kPalette8) {
        // The table size follows from the depth: 2 entries at 1 bit, 256 at 8 bits. The fourth
        // byte of an entry is not moved.
        const int entries = 1 << page.header.bitCount;
        for (int i = 0; i < entries && i < 256; ++i) {
            auto* c = reinterpret_cast<std::uint8_t*>(&page.colours[i]);
            std::uint8_t v[3] = {c[0], c[1], c[2]};
            c[0] = v[order[0]];
            c[1] = v[order[1]];
            c[2] = v[order[2]];
        }
    }
}

}  // namespace tvx
