#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_ToGrayscale(TVX_IMAGE image, int32_t page) { return Library().ToGrayscale(image, page); }

}  // extern "C"
