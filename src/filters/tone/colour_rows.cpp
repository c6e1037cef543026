/*
 * Describes pixels or palette entries as rows of byte triples, so one lookup step serves both.
 */
#include "filters/tone/tone_kernels.h"

namespace tvx {

ColourRows PixelRowsOf(Page& page) {
    const std::int32_t width = page.Width();
    return ColourRows{page.bits, width, page.Height(), page.stride - 3 * width};
}

ColourRows ColourTableRowsOf(Page& page) {
    const std::uint32_t used = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
    // One entry per row: 3 bytes plus skip 1 steps 4.
    return ColourRows{&page.colours[0].blue, 1, static_cast<std::int32_t>(used), 1};
}

}  // namespace tvx
