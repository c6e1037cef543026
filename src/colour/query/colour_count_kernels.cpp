/*
 * Maps each page format to its distinct-value scan; CountColors looks scans up here, so the fill
 * must run first.
 */
#include "colour/query/colour_count_kernels.h"

namespace tvx {

ColourCountKernelTable ColourCountKernels;

void FillColourCountKernels() {
    ColourCountKernels.Reset();
    ColourCountKernels.entries[ColourCountIndex(kMono1)] = &CountColoursMono1;
    // One byte per pixel in both formats, so one scan serves both.
    ColourCountKernels.entries[ColourCountIndex(kGray8)] = &CountColours8;
    ColourCountKernels.entries[ColourCountIndex(kPalette8)] = &CountColours8;
    ColourCountKernels.entries[ColourCountIndex(kRgb24)] = &CountColoursRgb24;
}

}  // namespace tvx
