#include "exports/export.h"
#include "filters/neighbourhood/standard_filter.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_CustomFilter(TVX_IMAGE image, int32_t page, int32_t size, const int32_t* matrix,
                                     int32_t divisor, int32_t bias) {
    return Library().CustomFilter(image, page, size, matrix, divisor, bias);
}

// The id is checked before the call reaches the library object.
TVX_RESULT TVX_CALL TVX_StandardFilter(TVX_IMAGE image, int32_t page, int32_t filter) {
    const StandardFilter* standard = FindStandardFilter(static_cast<uint32_t>(filter));
    if (!standard) return InvalidArgument;
    return Library().CustomFilter(image, page, standard->size, standard->weights, standard->divisor, standard->bias);
}

TVX_RESULT TVX_CALL TVX_Filter_DustScratch(TVX_IMAGE image, int32_t page, int32_t radius, int32_t threshold) {
    return Library().FilterDustScratch(image, page, radius, threshold);
}

TVX_RESULT TVX_CALL TVX_Filter_Median(TVX_IMAGE image, int32_t page, int32_t radius) {
    return Library().FilterDustScratch(image, page, radius, 0);
}

TVX_RESULT TVX_CALL TVX_Filter_Despeckle(TVX_IMAGE image, int32_t page) {
    return Library().FilterDustScratch(image, page, 1, 32);
}

TVX_RESULT TVX_CALL TVX_Filter_Mosaic(TVX_IMAGE image, int32_t page, int32_t cellWidth, int32_t cellHeight,
                                      int32_t averaging) {
    return Library().FilterMosaic(image, page, cellWidth, cellHeight, averaging);
}

}  // extern "C"
