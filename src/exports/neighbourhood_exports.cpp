/*
 * C entry points for filters on a page, from a caller's own matrix to the fixed kinds chosen by
 * number. Sizes, radii, thresholds and codes reach Library() unchanged, so range checks belong
 * there.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

// No element count comes with the matrix: size is the one argument that tells its extent, so the
// host must supply as many coefficients as that size calls for.
TVX_RESULT TVX_CALL TVX_CustomFilter(TVX_IMAGE image, int32_t page, int32_t size, const int32_t* matrix,
                                     int32_t divisor, int32_t bias) {
    return Library().CustomFilter(image, page, size, matrix, divisor, bias);
}

TVX_RESULT TVX_CALL TVX_StandardFilter(TVX_IMAGE image, int32_t page, int32_t filter) {
    return Library().StandardFilter(image, page, filter);
}

TVX_RESULT TVX_CALL TVX_Filter_DustScratch(TVX_IMAGE image, int32_t page, int32_t radius, int32_t threshold) {
    return Library().Filter_DustScratch(image, page, radius, threshold);
}

TVX_RESULT TVX_CALL TVX_Filter_Median(TVX_IMAGE image, int32_t page, int32_t radius) {
    return Library().Filter_Median(image, page, radius);
}

TVX_RESULT TVX_CALL TVX_Filter_Despeckle(TVX_IMAGE image, int32_t page) {
    return Library().Filter_Despeckle(image, page);
}

TVX_RESULT TVX_CALL TVX_Filter_Mosaic(TVX_IMAGE image, int32_t page, int32_t cellWidth, int32_t cellHeight,
                                      int32_t averaging) {
    return Library().Filter_Mosaic(image, page, cellWidth, cellHeight, averaging);
}

}  // extern "C"
