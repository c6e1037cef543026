#include "model/set_pixel_kernels.h"

#include "colour/convert/convert_page.h"
#include "model/find_palette_colour.h"

namespace tvx {

SetPixelKernelTable SetPixelKernels;

namespace {

// Converts the page to a richer format through a scratch page and sets the
// pixel there. A failed conversion leaves the page as it was.
ResultCode PromoteAndSet(Page& page, std::int32_t target, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    ProgressMeter meter;  // no callback: a promotion reports nothing
    meter.Start(nullptr, 1);
    Page converted;
    ResultCode result = ConvertPage(page, converted, target, &StageCallback, &meter);
    if (result != kOk) return result;
    SwapPages(page, converted);  // name and fields go along
    result = SetPixelKernels[static_cast<std::size_t>(target)](page, x, y, colour);
    meter.Finish(true);
    return result;
}

// The colour's table index, appended as a new entry while fewer than
// `capacity` are in use; -1 when the table is full.
std::int32_t IndexForColour(Page& page, std::uint32_t colour, std::uint32_t capacity) {
    std::int32_t index = FindPaletteColour(page.colours, page.header.clrUsed, colour, 0);
    if (index >= 0) return index;
    const std::uint32_t used = page.header.clrUsed;
    if (used >= capacity) return -1;
    // All four bytes: the reserved byte receives the colour's top byte.
    page.colours[used] = ColourEntry{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                     static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
    page.header.clrUsed = used + 1;
    return static_cast<std::int32_t>(used);
}

ResultCode SetPixelMono1(Page& page, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    const std::int32_t index = IndexForColour(page, colour, 2);
    if (index < 0) return PromoteAndSet(page, kPalette8, x, y, colour);
    std::uint8_t& byte = page.Row(y)[x >> 3];
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
    byte = index == 0 ? static_cast<std::uint8_t>(byte & ~bit) : static_cast<std::uint8_t>(byte | bit);
    return kOk;
}

ResultCode SetPixelPalette8(Page& page, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    const std::int32_t index = IndexForColour(page, colour, 256);
    if (index < 0) return PromoteAndSet(page, kRgb24, x, y, colour);
    page.Row(y)[x] = static_cast<std::uint8_t>(index);
    return kOk;
}

ResultCode SetPixelGray8(Page& page, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    const auto blue = static_cast<std::uint8_t>(colour), green = static_cast<std::uint8_t>(colour >> 8),
               red = static_cast<std::uint8_t>(colour >> 16);
    if (blue != green || green != red) return PromoteAndSet(page, kRgb24, x, y, colour);
    page.Row(y)[x] = blue;  // the grey level of a grey colour is its common value
    return kOk;
}

ResultCode SetPixelRgb24(Page& page, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    std::uint8_t* p = page.Row(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(colour);
    p[1] = static_cast<std::uint8_t>(colour >> 8);
    p[2] = static_cast<std::uint8_t>(colour >> 16);
    return kOk;
}

}  // namespace

void FillSetPixelKernels() {
    SetPixelKernels.Reset();
    SetPixelKernels.entries[kMono1] = &SetPixelMono1;
    SetPixelKernels.entries[kGray8] = &SetPixelGray8;
    SetPixelKernels.entries[kPalette8] = &SetPixelPalette8;
    SetPixelKernels.entries[kRgb24] = &SetPixelRgb24;
}

}  // namespace tvx
