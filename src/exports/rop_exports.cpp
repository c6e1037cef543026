/*
 * C entry point of the ternary raster operation, which combines same-sized rectangles of a
 * destination, a source and a pattern page.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_ROP3Combine(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, int32_t width,
                                    int32_t height, TVX_IMAGE sourceImage, int32_t sourcePage, int32_t sourceX,
                                    int32_t sourceY, TVX_IMAGE patternImage, int32_t patternPage, int32_t patternX,
                                    int32_t patternY, uint32_t colour, int32_t code) {
    // The colour is put into table order because it stands in for a missing source or pattern.
    return Library().ROP3Combine(image, page, x, y, width, height, sourceImage, sourcePage, sourceX, sourceY,
                                 patternImage, patternPage, patternX, patternY, ToTable(WindowsColour(colour)), code);
}

}  // extern "C"
