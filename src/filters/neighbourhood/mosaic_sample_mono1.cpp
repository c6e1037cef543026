// Mosaic by sampling of Mono1 pages: the bits become Palette8 indices 0 and
// 1, are sampled as 8-bit pixels and go back to bits, three equal stages of
// the caller's one. The page is replaced only when all three worked.
#include "colour/convert/convert_page.h"
#include "filters/neighbourhood/mosaic_bands.h"
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

ResultCode MosaicSampleMono1(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context) {
    std::int32_t cellWidth = cells.width, cellHeight = cells.height;
    if (!mosaic::CutCells(page.Width(), page.Height(), cellWidth, cellHeight)) return kOk;
    ProgressMeter stages(progress, context);
    ResultCode result = stages.Start(nullptr, 3) ? kOk : Cancelled;
    Page indexed, sampled;
    if (result == kOk) result = ConvertPage(page, indexed, kPalette8, &StageCallback, &stages);
    if (result == kOk && !stages.Advance(1)) result = Cancelled;
    if (result == kOk)
        result = MosaicSample8(indexed.bits, indexed.Width(), indexed.Height(), indexed.stride, cellWidth, cellHeight,
                               &StageCallback, &stages);
    if (result == kOk && !stages.Advance(2)) result = Cancelled;
    if (result == kOk) result = ConvertPage(indexed, sampled, kMono1, &StageCallback, &stages);
    if (result == kOk) SwapPages(page, sampled);
    stages.Finish(result == kOk);
    return result;
}

}  // namespace tvx
