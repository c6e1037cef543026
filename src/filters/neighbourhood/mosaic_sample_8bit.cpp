// Mosaic by sampling of 8-bit pages: grey levels, or palette indices (the
// colour table stays as it is).
#include "filters/neighbourhood/mosaic_bands.h"
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

ResultCode MosaicSample8(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                         std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter) {
    return mosaic::SampleCells<1>(pixels, width, height, stride, cellWidth, cellHeight, progress, meter);
}

ResultCode MosaicSample8bit(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context) {
    return MosaicSample8(page.bits, page.Width(), page.Height(), page.stride, cells.width, cells.height, progress,
                         context);
}

}  // namespace tvx
