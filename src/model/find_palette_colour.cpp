#include "model/find_palette_colour.h"

namespace tvx {

std::int32_t FindPaletteColour(const ColourEntry* table, std::uint32_t count, std::uint32_t colour,
                               std::int32_t mode) {
    if (mode != 0) colour = SwapRedBlue(colour);
    colour &= 0xFFFFFFu;
    if (count > 256) count = 256;
    for (std::uint32_t i = count; i-- > 0;) {
        const ColourEntry& e = table[i];
        const std::uint32_t entry =
            e.blue | (static_cast<std::uint32_t>(e.green) << 8) | (static_cast<std::uint32_t>(e.red) << 16);
        if (entry == colour) return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace tvx
