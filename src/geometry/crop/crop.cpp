// TVX_Crop: cuts a rectangle out of one page or every page, from the last
// page to the first.
#include "geometry/geometry_kernels.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

// Clamps from above against the page: x' = min(x, W - 1), width' =
// min(width, W - x'), and the same for rows. The arguments are already known
// to be non-negative; a page without rows keeps an empty rectangle at row 0.
PageRect ClampToPage(const Page& page, PageRect r) {
    const std::int32_t w = page.Width(), h = page.Height();
    r.x = w > 0 ? Min(r.x, w - 1) : 0;
    r.y = h > 0 ? Min(r.y, h - 1) : 0;
    r.width = Min(r.width, w - r.x);
    r.height = Min(r.height, h - r.y);
    return r;
}

}  // namespace

ResultCode ImageLibrary::Crop(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height) {
    // Clamping works from above only: a rectangle that starts before the
    // page or has no extent is refused before anything changes.
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, x >= 0 && y >= 0 && width >= 0 && height >= 1};
    PageWalk walk;
    walk.order = WalkOrder::LastToFirst;
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const PageRect area = ClampToPage(page, PageRect{x, y, width, height});
            const ResultCode cut =
                CropKernels[CropIndex(page.format)](page, *scratch, area, visit.progress, visit.context);
            if (cut == kOk) SwapPages(page, *scratch);
            return cut;
        });
}

}  // namespace tvx
