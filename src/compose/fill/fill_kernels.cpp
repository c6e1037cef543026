/*
 * Holds the table that maps a page's format to its fill kernel; FillFillKernels must run before
 * any lookup.
 */
#include "compose/fill/fill_kernels.h"

namespace tvx {

FillKernelTable FillKernels;

void FillFillKernels() {
    FillKernels.Reset();
    FillKernels.entries[FillIndex(kMono1)] = &FillMono1;
    FillKernels.entries[FillIndex(kGray8)] = &FillGray8;
    FillKernels.entries[FillIndex(kPalette8)] = &FillPalette8;
    FillKernels.entries[FillIndex(kRgb24)] = &FillRgb24;
}

}  // namespace tvx
