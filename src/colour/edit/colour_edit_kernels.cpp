/*
 * Registers the split kernels by page format, which must happen before SplitColorChannels looks
 * one up; the indexed formats share one.
 */
#include "colour/edit/colour_edit_kernels.h"

namespace tvx {

SplitKernelTable SplitKernels;

void FillColourEditKernels() {
    SplitKernels.Reset();
    SplitKernels.entries[SplitIndex(kMono1)] = &SplitIndexed;
    SplitKernels.entries[SplitIndex(kGray8)] = &SplitIndexed;
    SplitKernels.entries[SplitIndex(kPalette8)] = &SplitIndexed;
    SplitKernels.entries[SplitIndex(kRgb24)] = &SplitRgb24;
}

}  // namespace tvx
