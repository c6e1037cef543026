// TVX_Tile: covers a destination page from a point to its right and bottom
// edges with a source page repeated; the destination becomes Rgb24.
#include "compose/place/composition.h"
#include "compose/place/place_kernels.h"

namespace tvx {

ResultCode ImageLibrary::Tile(ImageHandle handle, std::int32_t page, std::int32_t x, std::int32_t y,
                              ImageHandle sourceHandle, std::int32_t sourcePage) {
    Composition pages;
    // A page tiled onto itself repeats its picture as it was before the call.
    const ResultCode opened = pages.Open(*this, PageTarget{handle, page}, PageTarget{sourceHandle, sourcePage},
                                         x >= 0 && y >= 0, SelfSource::Copied);
    if (opened != kOk) return opened;
    Page& destination = pages.Destination();
    // Clamped from above with signed comparisons; a page without rows keeps
    // row 0, which leaves nothing to cover.
    const std::int32_t w = destination.Width(), h = destination.Height();
    const std::int32_t px = x < w - 1 ? x : w - 1;
    const std::int32_t py = h == 0 ? 0 : y < h - 1 ? y : h - 1;
    return pages.Finish(TileRgb24(destination, pages.Source(), px, py, pages.Progress(), pages.Context()));
}

}  // namespace tvx
