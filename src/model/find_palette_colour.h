// Colour-table entries as colour values, and looking a colour up in a page's
// colour table.
#pragma once

#include <cstdint>

#include "frame/colour_value.h"
#include "model/page.h"

namespace tvx {

// An entry's blue, green and red as a colour; the top byte is 0.
constexpr TableColour TableColourOf(const ColourEntry& entry) {
    return TableColour(entry.blue, entry.green, entry.red);
}
constexpr WindowsColour WindowsColourOf(const ColourEntry& entry) { return ToWindows(TableColourOf(entry)); }
// An entry holding all four bytes of the colour: the top byte goes into the
// reserved byte.
constexpr ColourEntry EntryOf(TableColour colour) {
    return ColourEntry{colour.Blue(), colour.Green(), colour.Red(), colour.Top()};
}
// Sets an entry's red, green and blue; the reserved byte stays.
inline void SetEntryColour(ColourEntry& entry, TableColour colour) {
    entry.blue = colour.Blue();
    entry.green = colour.Green();
    entry.red = colour.Red();
}
inline void SetFromWindowsColour(ColourEntry& entry, WindowsColour colour) { SetEntryColour(entry, ToTable(colour)); }

// The colour-table entries a page shows the host: 2 for Mono1 pages and
// pages without pixels, 256 for Gray8 and Palette8 pages, none for Rgb24.
constexpr std::uint32_t ShownPaletteSize(const Page& page) {
    return page.format == kGray8 || page.format == kPalette8 ? 256 : page.format == kRgb24 ? 0 : 2;
}

// Compares entries count - 1 down to 0 (count is the page's colours in use,
// at most 256 are read) and returns the index of the first whose blue, green
// and red equal the colour's, or -1; the top byte of the colour and the
// reserved byte of the entries are not compared. When a table holds a colour
// twice, the higher index wins. The Windows form swaps the colour first.
std::int32_t FindPaletteColour(const ColourEntry* table, std::uint32_t count, TableColour colour);
inline std::int32_t FindPaletteColour(const ColourEntry* table, std::uint32_t count, WindowsColour colour) {
    return FindPaletteColour(table, count, ToTable(colour));
}

}  // namespace tvx
