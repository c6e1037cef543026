// Mosaic by averaging of Mono1 and Palette8 pages: the page becomes Rgb24
// for good (also when there is nothing to average), then its cells take
// their mean colours; two equal stages of the caller's one.
#include "colour/convert/convert_page.h"
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

ResultCode MosaicAverageIndexed(Page& page, const MosaicCells& cells, ProgressFunction progress, void* context) {
    ProgressMeter stages(progress, context);
    ResultCode result = stages.Start(nullptr, 2) ? kOk : Cancelled;
    Page converted;
    if (result == kOk) result = ConvertPage(page, converted, kRgb24, &StageCallback, &stages);
    if (result == kOk) {
        SwapPages(page, converted);
        if (!stages.Advance(1)) result = Cancelled;
    }
    if (result == kOk)
        result = MosaicAverage24(page.bits, page.Width(), page.Height(), page.stride, cells.width, cells.height,
                                 &StageCallback, &stages);
    stages.Finish(result == kOk);
    return result;
}

}  // namespace tvx
