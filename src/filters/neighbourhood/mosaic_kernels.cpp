/*
 * Fills the two tables from which Filter_Mosaic picks a kernel by page format, so
 * FillMosaicKernels has to run before the first mosaic call.
 */
#include "filters/neighbourhood/mosaic_kernels.h"

namespace tvx {

MosaicKernelTable MosaicSampleKernels;
MosaicKernelTable MosaicAverageKernels;

void FillMosaicKernels() {
    MosaicSampleKernels.Reset();
    MosaicSampleKernels.entries[MosaicSampleIndex(kMono1)] = &MosaicSampleMono1;
    MosaicSampleKernels.entries[MosaicSampleIndex(kGray8)] = &MosaicSample8bit;
    // Sampling only copies bytes, so palette indices can share the grey kernel; a mean of indices
    // would be no colour.
    MosaicSampleKernels.entries[MosaicSampleIndex(kPalette8)] = &MosaicSample8bit;
    MosaicSampleKernels.entries[MosaicSampleIndex(kRgb24)] = &MosaicSampleRgb24;
    MosaicAverageKernels.Reset();
    MosaicAverageKernels.entries[MosaicAverageIndex(kMono1)] = &MosaicAverageIndexed;
    MosaicAverageKernels.entries[MosaicAverageIndex(kGray8)] = &MosaicAverageGray8;
    MosaicAverageKernels.entries[MosaicAverageIndex(kPalette8)] = &MosaicAverageIndexed;
    MosaicAverageKernels.entries[MosaicAverageIndex(kRgb24)] = &MosaicAverageRgb24;
}

}  // namespace tvx
