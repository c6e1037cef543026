// Mosaic by sampling of Rgb24 pages.
#include "filters/neighbourhood/mosaic_bands.h"
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

ResultCode MosaicSample24(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                          std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter) {
    // With three bytes a pixel, all channels of a cell come from the same sample pixel.
    return mosaic::SampleCells<3>(pixels, width, height, stride, cellWidth, cellHeight, progress, meter);
}

// Cells go in uncut: 500 x 500 on a 100 x 80 page is cut to 100 x 80, sampled at column 50, row
// 40.
ResultCode MosaicSampleRgb24(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context) {
    return MosaicSample24(page.bits, page.Width(), page.Height(), page.stride, cells.width, cells.height, progress,
                          context);
}

}  // namespace tvx
