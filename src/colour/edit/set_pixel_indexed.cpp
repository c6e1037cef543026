// Set-pixel kernels of the indexed formats: the colour's table entry, added
// while the table has room, else a promotion to the next richer format.
#include "colour/edit/set_pixel_kernels.h"
#include "model/find_palette_colour.h"

namespace tvx {

namespace {

// The colour's table index, appended as a new entry while fewer than
// `capacity` are in use; -1 when the table is full.
std::int32_t IndexForColour(Page& page, TableColour colour, std::uint32_t capacity) {
    std::int32_t index = FindPaletteColour(page.colours, page.header.clrUsed, colour);
    if (index >= 0) return index;
    const std::uint32_t used = page.header.clrUsed;
    if (used >= capacity) return -1;
    // All four bytes: the reserved byte receives the colour's top byte.
    page.colours[used] = EntryOf(colour);
    page.header.clrUsed = used + 1;
    return static_cast<std::int32_t>(used);
}

}  // namespace

ResultCode SetPixelMono1(Page& page, std::int32_t x, std::int32_t y, TableColour colour) {
    const std::int32_t index = IndexForColour(page, colour, 2);
    if (index < 0) return PromoteAndSetPixel(page, kPalette8, x, y, colour);
    std::uint8_t& byte = page.Row(y)[x >> 3];
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
    byte = index == 0 ? static_cast<std::uint8_t>(byte & ~bit) : static_cast<std::uint8_t>(byte | bit);
    return kOk;
}

ResultCode SetPixelPalette8(Page& page, std::int32_t x, std::int32_t y, TableColour colour) {
    const std::int32_t index = IndexForColour(page, colour, 256);
    if (index < 0) return PromoteAndSetPixel(page, kRgb24, x, y, colour);
    page.Row(y)[x] = static_cast<std::uint8_t>(index);
    return kOk;
}

}  // namespace tvx
