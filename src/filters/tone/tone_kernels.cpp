/*
 * Fills the tables that choose a tone or range kernel by page format, and decides whether row
 * lookups may use AVX-512; FillToneKernels has to run before a filter dispatches through them.
 */
#include "filters/tone/tone_kernels.h"
#include "frame/cpu_features.h"

namespace tvx {

ToneKernelTable ToneKernels;
ChannelRangeKernelTable ChannelRangeKernels;

void FillToneKernels() {
    // Reset comes before the assignments, which would otherwise be lost.
    ToneKernels.Reset();
    ToneKernels.entries[ToneIndex(kMono1)] = &ApplyTonesIndexed;
    ToneKernels.entries[ToneIndex(kPalette8)] = &ApplyTonesIndexed;
    ToneKernels.entries[ToneIndex(kRgb24)] = &ApplyTonesRgb24;
    ChannelRangeKernels.Reset();
    ChannelRangeKernels.entries[ChannelRangeIndex(kMono1)] = &ScanRangesIndexed;
    ChannelRangeKernels.entries[ChannelRangeIndex(kPalette8)] = &ScanRangesIndexed;
    ChannelRangeKernels.entries[ChannelRangeIndex(kRgb24)] = &ScanRangesRgb24;
    UseAvx512Lookup(CpuHasAvx512ByteShuffles());
}

}  // namespace tvx
