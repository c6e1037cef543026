// Copying pixels of one Rgb24 page onto another: a rectangle (place) or the
// whole source repeated (tile). Rectangles are already clamped to both pages.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// The destination rectangle and the source pixel that lands on its top-left
// corner.
struct PlaceArguments {
    PageRect area;
    std::int32_t sourceX;
    std::int32_t sourceY;
};

// Copies the source rectangle row by row. Source and destination may be the
// same page: the rows then go in the order that reads every source row before
// it is overwritten, so the result is that of copying the source first.
// Progress: one step per row; a refusal stops with the rows done kept.
ResultCode PlaceRgb24(Page& destination, const Page& source, const PlaceArguments& place, ProgressFunction progress,
                      void* context);

// Covers the destination from (x, y) to its right and bottom edges with the
// source repeated: pixel (x + i, y + j) becomes source pixel (i mod source
// width, j mod source height). The two pages must be distinct. A source
// without rows leaves the destination as it is. Progress: one step per row.
ResultCode TileRgb24(Page& destination, const Page& source, std::int32_t x, std::int32_t y, ProgressFunction progress,
                     void* context);

}  // namespace tvx
