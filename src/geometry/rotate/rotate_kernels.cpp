// The rotation and shear tables: every format has an entry in each.
#include "geometry/rotate/rotate_kernels.h"

namespace tvx {

ShearKernelTable VerticalShearKernels;
ShearKernelTable HorizontalShearKernels;
RotateKernelTable RotateKernels;

void FillRotateKernels() {
    VerticalShearKernels.Reset();
    HorizontalShearKernels.Reset();
    RotateKernels.Reset();

    // Smooth shears use the same two kernels for every format, so a row below names just its
    // whole-pixel pair. ShearIndex is format * 2 + mode, so each call fills two neighbouring slots
    // per table.
    auto shears = [](std::int32_t format, ShearKernelTable::Kernel vertical, ShearKernelTable::Kernel horizontal) {
        VerticalShearKernels.entries[ShearIndex(format, kWholePixels)] = vertical;
        HorizontalShearKernels.entries[ShearIndex(format, kWholePixels)] = horizontal;
        VerticalShearKernels.entries[ShearIndex(format, kSmooth)] = &ShearVerticalSmooth;
        HorizontalShearKernels.entries[ShearIndex(format, kSmooth)] = &ShearHorizontalSmooth;
    };
    shears(kMono1, &ShearVerticalMono1, &ShearHorizontalMono1);
    shears(kGray8, &ShearVertical8, &ShearHorizontal8);
    shears(kPalette8, &ShearVertical8, &ShearHorizontal8);
    shears(kRgb24, &ShearVerticalRgb24, &ShearHorizontalRgb24);

    RotateKernels.entries[RotateIndex(kMono1, kWholePixels)] = &RotateWholePixelsMono1;
    // The loop needs kGray8 to kRgb24 to be consecutive values with kPalette8 among them. Mono1
    // stays out because RotateOnCanvas refuses it for whole pixels; its own kernel converts to
    // Palette8 first.
    for (std::int32_t format = kGray8; format <= kRgb24; ++format)
        RotateKernels.entries[RotateIndex(format, kWholePixels)] = &RotateWholePixels;
    for (std::int32_t format = kMono1; format <= kRgb24; ++format)
        RotateKernels.entries[RotateIndex(format, kSmooth)] = &RotateSmooth;
}

}  // namespace tvx
