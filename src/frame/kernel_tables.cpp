// Fills every kernel table once while the library object is built.
#include "colour/conversion_kernels.h"
#include "compose/fill_kernels.h"
#include "frame/kernel_table.h"

namespace tvx {

void FillKernelTables() {
    FillConversionKernels();
    FillFillKernels();
}

}  // namespace tvx
