// The scaling table: every format has an entry for both methods.
#include "geometry/scale/scale_kernels.h"

namespace tvx {

ScaleKernelTable ScaleKernels;

// Scale calls the entry it looks up without a test of its own, so this must run before the first
// page is scaled.
void FillScaleKernels() {
    ScaleKernels.Reset();
    ScaleKernels.entries[ScaleIndex(kMono1, kScaleNearest)] = &ScaleNearestMono1;
    ScaleKernels.entries[ScaleIndex(kMono1, kScaleLinear)] = &ScaleLinearThroughRgb24;
    ScaleKernels.entries[ScaleIndex(kGray8, kScaleNearest)] = &ScaleNearest8;
    ScaleKernels.entries[ScaleIndex(kGray8, kScaleLinear)] = &ScaleLinearGray8;
    // Nearest only moves bytes, so palette indices can share the grey kernel; averaged indices
    // would name unrelated colours.
    ScaleKernels.entries[ScaleIndex(kPalette8, kScaleNearest)] = &ScaleNearest8;
    ScaleKernels.entries[ScaleIndex(kPalette8, kScaleLinear)] = &ScaleLinearThroughRgb24;
    ScaleKernels.entries[ScaleIndex(kRgb24, kScaleNearest)] = &ScaleNearestRgb24;
    ScaleKernels.entries[ScaleIndex(kRgb24, kScaleLinear)] = &ScaleLinearRgb24;
}

}  // namespace tvx
