// Kernels of the colour edits: inverting, replacing one colour, and
// splitting a page into one page per colour channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// (source, targets, progress, context): fills the new pages targets[0..2]
// (red, green, blue; null for an absent target) from the source, which does
// not change. On failure the targets are left for the caller to destroy.
// Index format.
using SplitKernelTable = KernelTable<ResultCode(const Page&, Page* const*, ProgressFunction, void*), 4>;
constexpr std::size_t SplitIndex(std::int32_t format) { return static_cast<std::size_t>(format); }

extern SplitKernelTable SplitKernels;

void FillColourEditKernels();

// Splits: Rgb24 pages give Palette8 pages of one channel's bytes with a ramp
// of that channel as colour table; the indexed formats give copies whose
// colour tables keep one channel.
ResultCode SplitRgb24(const Page& source, Page* const* targets, ProgressFunction progress, void* context);
ResultCode SplitIndexed(const Page& source, Page* const* targets, ProgressFunction progress, void* context);
// The row step of the Rgb24 split: the blue, green and red bytes of `width`
// pixels into three rows.
void SplitRgb24Row(const std::uint8_t* in, std::uint8_t* blue, std::uint8_t* green, std::uint8_t* red,
                   std::int32_t width);

// Inverts every byte of the pixel storage, the bytes that fill the rows
// included, one row a step. The progress answers are not looked at: the
// page is always inverted whole.
void InvertPixelBytes(Page& page, ProgressFunction progress, void* context);
// Inverts all 32 bits of each colour-table entry in use.
void InvertColourTable(Page& page);

// Every Rgb24 pixel equal to `from` becomes `to` (top bytes ignored); a
// refusal after a row stops there with Cancelled, the rows done kept.
ResultCode ReplaceColourRgb24(Page& page, TableColour from, TableColour to, ProgressFunction progress,
                              void* context);

}  // namespace tvx
