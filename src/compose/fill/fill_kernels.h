// Painting a rectangle of a page with one colour, one kernel per format.
#pragma once

#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// (page, x, y, width, height, colour with blue in the lowest byte, progress,
// context). The rectangle lies inside the page.
using FillKernelTable = KernelTable<ResultCode(Page&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                               std::uint32_t, ProgressFunction, void*),
                                    4>;
extern FillKernelTable FillKernels;

void FillFillKernels();

}  // namespace tvx
