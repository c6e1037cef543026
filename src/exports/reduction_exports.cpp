#include "exports/export.h"

using namespace tvx;

extern "C" {

// Pixels are mapped to the nearest palette colour (nearest search on).
TVX_RESULT TVX_CALL TVX_ReduceColors(TVX_IMAGE image, int32_t page, int32_t colors, int32_t dither,
                                     int32_t blackAndWhite) {
    return Library().ReduceColors(image, page, colors, dither, blackAndWhite, 1);
}

}  // extern "C"
