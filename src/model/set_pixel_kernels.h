// Setting one pixel to a colour, one kernel per format. A colour that the
// page cannot show promotes the page on the spot: Mono1 to Palette8 when two
// colours are in use, Palette8 to Rgb24 when 256 are, Gray8 to Rgb24 for any
// colour that is not grey. The page keeps its place; only its content
// changes.
#pragma once

#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// (page, x, y, internal colour: blue in the lowest byte). The page holds
// pixels and (x, y) lies inside it. No progress of their own.
using SetPixelKernelTable = KernelTable<ResultCode(Page&, std::int32_t, std::int32_t, std::uint32_t), 4>;
extern SetPixelKernelTable SetPixelKernels;

void FillSetPixelKernels();

}  // namespace tvx
