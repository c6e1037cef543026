// Setting one pixel to a colour, one kernel per format. A colour that the
// page cannot show promotes the page on the spot: Mono1 to Palette8 when two
// colours are in use, Palette8 to Rgb24 when 256 are, Gray8 to Rgb24 for any
// colour that is not grey. The page keeps its place; only its content
// changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// (page, x, y, colour). The page holds pixels and (x, y) lies inside it. No
// progress of their own. Index: the page's format.
using SetPixelKernelTable = KernelTable<ResultCode(Page&, std::int32_t, std::int32_t, TableColour), 4>;
constexpr std::size_t SetPixelIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
extern SetPixelKernelTable SetPixelKernels;

void FillSetPixelKernels();

// The kernels (set_pixel_<format>.cpp).
ResultCode SetPixelMono1(Page& page, std::int32_t x, std::int32_t y, TableColour colour);
ResultCode SetPixelGray8(Page& page, std::int32_t x, std::int32_t y, TableColour colour);
ResultCode SetPixelPalette8(Page& page, std::int32_t x, std::int32_t y, TableColour colour);
ResultCode SetPixelRgb24(Page& page, std::int32_t x, std::int32_t y, TableColour colour);

// Converts the page to a richer format through a scratch page and sets the
// pixel there. A failed conversion leaves the page as it was.
ResultCode PromoteAndSetPixel(Page& page, std::int32_t target, std::int32_t x, std::int32_t y, TableColour colour);

}  // namespace tvx
