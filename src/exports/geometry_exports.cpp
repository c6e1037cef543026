/*
 * Turns, flips and crops a page for C callers through Library(); the codes and the crop rectangle
 * go on as given, negative values included.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_Rotate(TVX_IMAGE image, int32_t page, int32_t turn) {
    return Library().Rotate(image, page, turn);
}

TVX_RESULT TVX_CALL TVX_Flip(TVX_IMAGE image, int32_t page, int32_t kind) { return Library().Flip(image, page, kind); }

TVX_RESULT TVX_CALL TVX_Crop(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, int32_t width, int32_t height) {
    return Library().Crop(image, page, x, y, width, height);
}

}  // extern "C"
