// Fills every kernel table once while the library is attached: one filler
// call per kernel family, each family adding its own line.
#include "colour/convert/convert_kernels.h"
#include "colour/edit/colour_edit_kernels.h"
#include "colour/edit/set_pixel_kernels.h"
#include "colour/query/colour_count_kernels.h"
#include "compose/fill/fill_kernels.h"
#include "filters/neighbourhood/mosaic_kernels.h"
#include "filters/tone/tone_kernels.h"
#include "frame/kernel_table.h"
#include "geometry/geometry_kernels.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/scale/scale_kernels.h"

namespace tvx {

void FillKernelTables() {
    FillConversionKernels();
    FillColourCountKernels();
    FillColourEditKernels();
    FillFillKernels();
    FillGeometryKernels();
    FillMosaicKernels();
    FillRotateKernels();
    FillScaleKernels();
    FillSetPixelKernels();
    FillToneKernels();
}

}  // namespace tvx
