// TVX_ReduceColors: pages of any pixel format become Palette8 pages of at
// most `count` colours, from the last page of the range to the first. Each
// page reports two meter stages: its conversion to Rgb24 and its reduction.
// The reduction is built in a scratch page and swapped in on success, so a
// failure leaves the page as it was.
#include "colour/convert/convert_page.h"
#include "colour/reduce/reduce_page_colors.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::ReduceColors(ImageHandle handle, std::int32_t pageIndex, std::int32_t count,
                                      std::int32_t dither, std::int32_t blackAndWhite, std::int32_t nearestSearch) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, count >= 2 && count <= 256};
    PageWalk walk;
    walk.order = WalkOrder::LastToFirst;
    walk.stagesPerPage = 2;
    ScratchPage converted, reduced;
    return RunPageOperation(
        *this, call, walk,
        [&] {
            const ResultCode made = converted.Create();
            return made == kOk ? reduced.Create() : made;
        },
        [&](Page& page, PageVisit& visit) {
            // The walk stops at the first page it cannot have, so no page has
            // left the list before this one: k pages of the range came first.
            const std::uint32_t k =
                pageIndex < 0 ? static_cast<std::uint32_t>(visit.image.PageCount() - 1 - visit.index) : 0u;
            // An Rgb24 page is its own conversion: it is read in place rather
            // than copied first.
            const Page* rgb = &page;
            if (page.format != kRgb24) {
                const ResultCode made = ConvertPage(page, *converted, kRgb24, visit.progress, visit.context);
                if (made != kOk) {
                    ClearPage(*converted);
                    return made;
                }
                rgb = &*converted;
            }
            if (!visit.image.meter.Advance(2 * k + 1)) {
                ClearPage(*converted);
                return Cancelled;
            }
            const ResultCode result = ReducePageColors(*rgb, *reduced, count, dither, blackAndWhite, nearestSearch,
                                                       visit.progress, visit.context);
            if (result == kOk) SwapPages(page, *reduced);
            ClearPage(*converted);
            ClearPage(*reduced);
            return result;
        });
}

}  // namespace tvx
