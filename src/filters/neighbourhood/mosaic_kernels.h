// The mosaic: the page cut into cells of cell width x cell height pixels (the
// last column and row of cells cut by the page's edge), each painted with one
// colour: a sample of the cell, or the rounded mean of its pixels.
//
// Sampling takes the pixel ceil(cw / 2) columns and ceil(ch / 2) rows from
// the cell's first pixel, each clamped to the page's last column and row
// (for a cell 1 wide or 1 high that is the pixel just beyond the cell).
// Averaging takes per channel (sum + n / 2) / n over the cell's n pixels.
// Cells larger than the page are cut to the page. A cell size of 0, or cells
// of 1 x 1 after the cut, change nothing (no progress is reported then).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

struct MosaicCells {
    std::int32_t width;
    std::int32_t height;
};

// (page, cells, progress, context): paints the page's cells in place. Index:
// the page's format. Sampling keeps the format (Mono1 through Palette8 and
// back); averaging makes Mono1 and Palette8 pages Rgb24 for good.
using MosaicKernelTable = KernelTable<ResultCode(Page&, const MosaicCells&, ProgressFunction, void*), 4>;
constexpr std::size_t MosaicSampleIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
constexpr std::size_t MosaicAverageIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
extern MosaicKernelTable MosaicSampleKernels;
extern MosaicKernelTable MosaicAverageKernels;

void FillMosaicKernels();

// The pixel kernels, in place on 8-bit (one byte a pixel) or 24-bit rows
// (cell sizes 0 or more). Progress: (1, height), (2, first row of the band)
// after each band of cells, (3, height); a refusal stops after a band with
// Cancelled, the bands done staying painted.
ResultCode MosaicSample8(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                         std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter);
ResultCode MosaicSample24(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                          std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter);
ResultCode MosaicAverage8(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                          std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter);
ResultCode MosaicAverage24(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                           std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter);

// The page kernels of the tables (mosaic_<mode>_<format>.cpp).
// Mono1 sampling: to Palette8, MosaicSample8, back to Mono1, three equal
// stages; the page is replaced only when all three worked.
ResultCode MosaicSampleMono1(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);
// Gray8 and Palette8 (the indices) sampling.
ResultCode MosaicSample8bit(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);
ResultCode MosaicSampleRgb24(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);
// Mono1 and Palette8 averaging: to Rgb24 (the page stays Rgb24), then
// MosaicAverage24, two equal stages.
ResultCode MosaicAverageIndexed(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);
ResultCode MosaicAverageGray8(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);
ResultCode MosaicAverageRgb24(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context);

}  // namespace tvx
