/*
 * C entry points that shear, rotate and deskew a page, or only measure its skew. The calls that
 * change the page take a colour, converted to table order on the way.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_Shear(TVX_IMAGE image, int32_t page, int32_t angle, int32_t direction, uint32_t colour,
                              int32_t mode) {
    return Library().Shear(image, page, angle, direction, ToTable(WindowsColour(colour)), mode);
}

TVX_RESULT TVX_CALL TVX_FreeRotate(TVX_IMAGE image, int32_t page, int32_t angle, uint32_t colour, int32_t mode) {
    return Library().FreeRotate(image, page, angle, ToTable(WindowsColour(colour)), mode);
}

TVX_RESULT TVX_CALL TVX_Filter_Deskew(TVX_IMAGE image, int32_t page, uint32_t colour) {
    return Library().Filter_Deskew(image, page, ToTable(WindowsColour(colour)));
}

// The skew comes as a double, while TVX_FreeRotate takes an integer angle.
TVX_RESULT TVX_CALL TVX_MeasureSkew(TVX_IMAGE image, int32_t page, double* degrees) {
    return Library().MeasureSkew(image, page, degrees);
}

}  // extern "C"
