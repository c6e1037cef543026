/*
 * C entry points for brightness, contrast, gamma and colour balance. Amounts reach Library()
 * unscaled and unclamped.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_Filter_Brightness(TVX_IMAGE image, int32_t page, int32_t offset) {
    return Library().Filter_Brightness(image, page, offset);
}

// Channel amounts go in the order red, green, blue; as their types are equal, only that order
// tells them apart.
TVX_RESULT TVX_CALL TVX_Filter_Contrast(TVX_IMAGE image, int32_t page, int32_t red, int32_t green, int32_t blue) {
    return Library().Filter_Contrast(image, page, red, green, blue);
}

TVX_RESULT TVX_CALL TVX_Filter_AutoContrast(TVX_IMAGE image, int32_t page) {
    return Library().Filter_AutoContrast(image, page);
}

// The gamma values are doubles, so fractions such as 2.2 arrive whole, and zero or negative values
// arrive too.
TVX_RESULT TVX_CALL TVX_Filter_GammaCorrection(TVX_IMAGE image, int32_t page, double red, double green, double blue) {
    return Library().Filter_GammaCorrection(image, page, red, green, blue);
}

TVX_RESULT TVX_CALL TVX_Filter_ColorBalance(TVX_IMAGE image, int32_t page, int32_t red, int32_t green, int32_t blue) {
    return Library().Filter_ColorBalance(image, page, red, green, blue);
}

}  // extern "C"
