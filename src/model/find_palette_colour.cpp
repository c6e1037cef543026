/*
 * Searches a colour table from its last used entry down; an empty table or an absent colour gives
 * -1.
 */
#include "model/find_palette_colour.h"

namespace tvx {

std::int32_t FindPaletteColour(const ColourEntry* table, std::uint32_t count, TableColour colour) {
    const std::uint32_t wanted = colour.Rgb();
    if (count > 256) count = 256;
    for (std::uint32_t i = count; i-- > 0;)
        if (TableColourOf(table[i]).value == wanted) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace tvx
