// TVX_Filter_Mosaic: every selected page, from the first to the last,
// painted in place by the sampling or the averaging kernel of its format.
#include "filters/neighbourhood/mosaic_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Mosaic(ImageHandle handle, std::int32_t pageIndex, std::int32_t cellWidth,
                                       std::int32_t cellHeight, std::int32_t averaging) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, cellWidth >= 0 && cellHeight >= 0};
    const MosaicCells cells{cellWidth, cellHeight};
    return RunPageOperation(*this, call, PageWalk{}, [&](Page& page, PageVisit& visit) {
        const MosaicKernelTable& kernels = averaging ? MosaicAverageKernels : MosaicSampleKernels;
        const std::size_t index = averaging ? MosaicAverageIndex(page.format) : MosaicSampleIndex(page.format);
        return kernels[index](page, cells, visit.progress, visit.context);
    });
}

}  // namespace tvx
