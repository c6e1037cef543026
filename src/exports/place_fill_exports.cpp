/*
 * C entry points that place one page on another, tile a page with another, or fill a rectangle
 * with a colour, all through Library().
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_Place(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, int32_t width, int32_t height,
                              TVX_IMAGE sourceImage, int32_t sourcePage, int32_t sourceX, int32_t sourceY) {
    // The extents become unsigned here, so a width of -1 arrives as 4294967295; TVX_Fill passes
    // its extents signed.
    return Library().Place(image, page, x, y, static_cast<uint32_t>(width), static_cast<uint32_t>(height), sourceImage,
                           sourcePage, sourceX, sourceY);
}

TVX_RESULT TVX_CALL TVX_Tile(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, TVX_IMAGE sourceImage,
                             int32_t sourcePage) {
    return Library().Tile(image, page, x, y, sourceImage, sourcePage);
}

TVX_RESULT TVX_CALL TVX_Fill(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, int32_t width, int32_t height,
                             uint32_t colour) {
    // The fill colour is converted to table order, blue in the lowest byte, before it goes on.
    return Library().Fill(image, page, x, y, width, height, ToTable(WindowsColour(colour)));
}

}  // extern "C"
