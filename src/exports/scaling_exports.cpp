/*
 * Passes a page's requested size and the method code to Library(); zero and negative sizes go on
 * unchecked.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_Scale(TVX_IMAGE image, int32_t page, int32_t width, int32_t height, int32_t method) {
    return Library().Scale(image, page, width, height, method);
}

}  // extern "C"
