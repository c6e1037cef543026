// TVX_Filter_DustScratch (and TVX_Filter_Median, TVX_Filter_Despeckle
// through it): every selected page, from the first to the last, made Rgb24
// for good and filtered in place with the order statistic.
#include "colour/convert/convert_page.h"
#include "filters/neighbourhood/order_statistic.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

ResultCode FilterPage(Page& page, std::int32_t radius, std::int32_t threshold, ProgressFunction progress,
                      void* context) {
    return OrderStatFilter(page.bits, page.Width(), page.Height(), page.stride, radius, threshold, progress, context);
}

}  // namespace

ResultCode ImageLibrary::Filter_DustScratch(ImageHandle handle, std::int32_t pageIndex, std::int32_t radius,
                                            std::int32_t threshold) {
    const bool valid = radius >= 1 && radius <= kOrderStatMaxRadius && threshold >= 0 && threshold <= 255;
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, valid};
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, PageWalk{}, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            if (page.format == kRgb24) return FilterPage(page, radius, threshold, visit.progress, visit.context);
            // The conversion and the filter share the page's stage, 1 against
            // 2r + 2; the page stays Rgb24 whatever the filter does.
            const std::uint32_t weights[2] = {1, 2 * static_cast<std::uint32_t>(radius) + 2};
            ProgressMeter stages(visit.progress, visit.context);
            ResultCode result = stages.Start(weights, 2) ? kOk : Cancelled;
            if (result == kOk) result = ConvertPage(page, *scratch, kRgb24, &StageCallback, &stages);
            if (result == kOk) {
                SwapPages(page, *scratch);
                ClearPage(*scratch);
                if (!stages.Advance(1)) result = Cancelled;
            }
            if (result == kOk) result = FilterPage(page, radius, threshold, &StageCallback, &stages);
            stages.Finish(result == kOk);
            return result;
        });
}

}  // namespace tvx
