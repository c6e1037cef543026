// TVX_Place: copies a rectangle of a source page onto a destination page,
// which becomes Rgb24.
#include "compose/place/composition.h"
#include "compose/place/place_kernels.h"

namespace tvx {

namespace {

std::uint32_t Min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// Positions clamp with signed comparisons (they are known to be
// non-negative), sizes with unsigned ones, so that a negative size takes the
// rest: the rectangle is cut to fit the destination from (x, y) and the
// source from (sourceX, sourceY). A page without rows gives a rectangle
// without rows at row 0.
PlaceArguments ClampToPages(const Page& destination, const Page& source, std::int32_t x, std::int32_t y,
                            std::uint32_t width, std::uint32_t height, std::int32_t sourceX, std::int32_t sourceY) {
    const auto w = static_cast<std::uint32_t>(destination.Width()), h = static_cast<std::uint32_t>(destination.Height());
    const auto sw = static_cast<std::uint32_t>(source.Width()), sh = static_cast<std::uint32_t>(source.Height());
    const std::uint32_t px = Min(static_cast<std::uint32_t>(x), w - 1);
    const std::uint32_t py = h > 0 ? Min(static_cast<std::uint32_t>(y), h - 1) : 0;
    const std::uint32_t sx = Min(static_cast<std::uint32_t>(sourceX), sw - 1);
    const std::uint32_t sy = sh > 0 ? Min(static_cast<std::uint32_t>(sourceY), sh - 1) : 0;
    width = Min(Min(width, w - px), sw - sx);
    height = Min(Min(height, h - py), sh - sy);
    return PlaceArguments{PageRect{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py),
                                   static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
                          static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)};
}

}  // namespace

ResultCode ImageLibrary::Place(ImageHandle handle, std::int32_t page, std::int32_t x, std::int32_t y,
                               std::uint32_t width, std::uint32_t height, ImageHandle sourceHandle,
                               std::int32_t sourcePage, std::int32_t sourceX, std::int32_t sourceY) {
    // Neither rectangle may start before its page.
    const bool valid = x >= 0 && y >= 0 && sourceX >= 0 && sourceY >= 0;
    Composition pages;
    const ResultCode opened =
        pages.Open(*this, PageTarget{handle, page}, PageTarget{sourceHandle, sourcePage}, valid, SelfSource::Direct);
    if (opened != kOk) return opened;
    const PlaceArguments place =
        ClampToPages(pages.Destination(), pages.Source(), x, y, width, height, sourceX, sourceY);
    return pages.Finish(PlaceRgb24(pages.Destination(), pages.Source(), place, pages.Progress(), pages.Context()));
}

}  // namespace tvx
