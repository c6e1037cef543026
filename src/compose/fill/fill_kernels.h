// Painting a rectangle of a page with one colour, one kernel per format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// What a fill kernel paints: a rectangle that lies inside the page, and the
// colour.
struct FillArguments {
    PageRect area;
    TableColour colour;
};

// (page, arguments, progress, context). Index: the page's format.
using FillKernelTable = KernelTable<ResultCode(Page&, const FillArguments&, ProgressFunction, void*), 4>;
constexpr std::size_t FillIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
extern FillKernelTable FillKernels;

void FillFillKernels();

// The kernels (fill_<format>.cpp). The indexed formats can only be filled
// whole: any other rectangle is PixelFormatUnsupported. Gray8 given a colour
// that is not grey becomes Rgb24 first.
ResultCode FillMono1(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillGray8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillPalette8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillRgb24(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);

}  // namespace tvx
