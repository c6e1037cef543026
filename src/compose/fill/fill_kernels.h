// Painting a rectangle of a page with one colour, one kernel per format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// What a fill kernel paints: a rectangle that lies inside the page, and the
// colour. The colour's top byte is never looked at.
struct FillArguments {
    PageRect area;
    TableColour colour;
};

// (page, arguments, progress, context). Index: the page's format.
using FillKernelTable = KernelTable<ResultCode(Page&, const FillArguments&, ProgressFunction, void*), 4>;
constexpr std::size_t FillIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
extern FillKernelTable FillKernels;

void FillFillKernels();

// The kernels (fill_<format>.cpp), each painting in place in the page's own
// format while it can hold the colour:
// - Rgb24 writes the colour into every pixel of the rectangle (areas over
//   8 MiB with streaming stores, compose/streamed_copy.h).
// - Gray8 writes a grey colour's level; any other colour makes the page
//   Rgb24 first.
// - Palette8 and Mono1 filled whole keep the colour as their one colour-table
//   entry (entry 0, its reserved byte kept) with every pixel 0. Otherwise the
//   rectangle takes the colour's entry, the highest one holding it, or a new
//   entry while the table has room (reserved byte 0). A full table makes a
//   Palette8 page Rgb24 and a Mono1 page Palette8 first. Afterwards entries
//   that no pixel uses any more are dropped (colour_compaction.h).
// A format change stays even when a later step is cancelled.
ResultCode FillMono1(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillGray8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillPalette8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);
ResultCode FillRgb24(Page& page, const FillArguments& fill, ProgressFunction progress, void* context);

using FillKernel = FillKernelTable::Kernel;
// The page converted to `target` and then filled by `kernel`, reported as
// two steps of a nested meter. A failed or refused conversion leaves the
// page as it was.
ResultCode FillInRicherFormat(Page& page, std::int32_t target, FillKernel kernel, const FillArguments& fill,
                              ProgressFunction progress, void* context);

// True when the rectangle is the whole page.
inline bool FillsWholePage(const Page& page, const PageRect& r) {
    return r.x == 0 && r.y == 0 && r.width == page.Width() && r.height == page.Height();
}

}  // namespace tvx
