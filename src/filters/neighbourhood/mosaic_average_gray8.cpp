// Mosaic by averaging of Gray8 pages: each cell the rounded mean grey, and
// the page stays Gray8.
#include "filters/neighbourhood/mosaic_bands.h"
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

ResultCode MosaicAverage8(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                          std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter) {
    return mosaic::AverageCells<1>(pixels, width, height, stride, cellWidth, cellHeight, progress, meter);
}

ResultCode MosaicAverageGray8(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context) {
    return MosaicAverage8(page.bits, page.Width(), page.Height(), page.stride, cells.width, cells.height, progress,
                          context);
}

}  // namespace tvx
