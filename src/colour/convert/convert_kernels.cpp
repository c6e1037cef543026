/*
 * Fills the table from which ConvertPage picks a kernel: the diagonal first, then the twelve pairs
 * of different formats. FillConversionKernels has to run before the first lookup.
 */
#include "colour/convert/convert_kernels.h"

namespace tvx {

ConversionKernelTable ConversionKernels;

void FillConversionKernels() {
    ConversionKernels.Reset();
    for (int format = 0; format < 4; ++format)
        ConversionKernels.entries[ConversionIndex(format, format)] = &DuplicatePage;
    // Uses ConversionIndex, as the lookup in ConvertPage does. The kernels share one signature, so
    // a swapped source and target would still compile.
    auto set = [](int source, int target, ConversionKernelTable::Kernel kernel) {
        ConversionKernels.entries[ConversionIndex(source, target)] = kernel;
    };
    set(kMono1, kGray8, &ConvertMono1ToGray8);
    set(kMono1, kPalette8, &ConvertMono1ToPalette8);
    set(kMono1, kRgb24, &ConvertMono1ToRgb24);
    set(kGray8, kMono1, &ConvertGray8ToMono1);
    set(kGray8, kPalette8, &ConvertGray8ToPalette8);
    set(kGray8, kRgb24, &ConvertGray8ToRgb24);
    set(kPalette8, kMono1, &ConvertPalette8ToMono1);
    set(kPalette8, kGray8, &ConvertPalette8ToGray8);
    set(kPalette8, kRgb24, &ConvertPalette8ToRgb24);
    set(kRgb24, kMono1, &ConvertRgb24ToMono1);
    set(kRgb24, kGray8, &ConvertRgb24ToGray8);
    set(kRgb24, kPalette8, &ConvertRgb24ToPalette8);
}

}  // namespace tvx
