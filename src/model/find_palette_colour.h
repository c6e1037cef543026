// Looking a colour up in a page's colour table.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Compares entries count - 1 down to 0 (count is the page's colours in use,
// at most 256 are read) and returns the index of the first whose blue, green
// and red equal the colour's low three bytes, or -1. Mode 0 takes the colour
// as an internal colour (blue in the lowest byte); any other mode takes a
// Windows colour value (red in the lowest byte). When a table holds a colour
// twice, the higher index wins.
std::int32_t FindPaletteColour(const ColourEntry* table, std::uint32_t count, std::uint32_t colour,
                               std::int32_t mode);

// An entry's colour as a Windows colour value (red in the lowest byte, top
// byte 0), and back into an entry's red, green and blue.
inline std::uint32_t WindowsColourOf(const ColourEntry& entry) {
    return entry.red | (static_cast<std::uint32_t>(entry.green) << 8) | (static_cast<std::uint32_t>(entry.blue) << 16);
}
inline void SetFromWindowsColour(ColourEntry& entry, std::uint32_t colour) {
    entry.red = static_cast<std::uint8_t>(colour);
    entry.green = static_cast<std::uint8_t>(colour >> 8);
    entry.blue = static_cast<std::uint8_t>(colour >> 16);
}
// Exchanges the lowest and the third byte: Windows colour <-> internal colour.
constexpr std::uint32_t SwapRedBlue(std::uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

}  // namespace tvx
