// TVX_Fill: paints a rectangle of one page or of every page, from the last
// page to the first, with one colour.
#include "compose/fill/fill_kernels.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

// Clamps from above against the page with signed comparisons: x' = min(x,
// W - 1), width' = min(width, W - x'), the same for rows. The arguments are
// known to be non-negative (the sizes positive); a page without rows keeps an
// empty rectangle at row 0.
PageRect ClampToPage(const Page& page, PageRect r) {
    const std::int32_t w = page.Width(), h = page.Height();
    r.x = w > 0 ? Min(r.x, w - 1) : 0;
    r.y = h > 0 ? Min(r.y, h - 1) : 0;
    r.width = Min(r.width, w - r.x);
    r.height = Min(r.height, h - r.y);
    return r;
}

}  // namespace

ResultCode ImageLibrary::Fill(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, TableColour colour) {
    // A rectangle that starts before the page or has no extent is refused
    // before anything changes.
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, x >= 0 && y >= 0 && width >= 1 && height >= 1};
    PageWalk walk;
    walk.order = WalkOrder::LastToFirst;
    return RunPageOperation(*this, call, walk, [&](Page& page, PageVisit& visit) {
        const FillArguments fill{ClampToPage(page, PageRect{x, y, width, height}), colour};
        return FillKernels[FillIndex(page.format)](page, fill, visit.progress, visit.context);
    });
}

}  // namespace tvx
