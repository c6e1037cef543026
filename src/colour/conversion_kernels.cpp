/*
 * Resets the conversion table, then fills its diagonal: entries 0, 5, 10 and 15.
 */
#include "colour/conversion_kernels.h"

namespace tvx {

ConversionKernelTable ConversionKernels;

void FillConversionKernels() {
    ConversionKernels.Reset();
    for (int format = 0; format < 4; ++format) ConversionKernels.entries[format * 4 + format] = &DuplicatePage;
}

}  // namespace tvx
