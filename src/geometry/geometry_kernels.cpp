// The geometry tables: every format has an entry in each of them.
#include "geometry/geometry_kernels.h"

namespace tvx {

QuarterTurnKernelTable QuarterTurnKernels;
HalfTurnKernelTable HalfTurnKernels;
FlipKernelTable FlipKernels;
CropKernelTable CropKernels;

void FillGeometryKernels() {
    QuarterTurnKernels.Reset();
    HalfTurnKernels.Reset();
    FlipKernels.Reset();
    CropKernels.Reset();

    auto turns = [](std::int32_t format, QuarterTurnKernelTable::Kernel anticlockwise,
                    QuarterTurnKernelTable::Kernel clockwise) {
        QuarterTurnKernels.entries[format * 3 + kTurnAnticlockwise] = anticlockwise;
        QuarterTurnKernels.entries[format * 3 + kTurnHalf] = &HalfTurnCopy;
        QuarterTurnKernels.entries[format * 3 + kTurnClockwise] = clockwise;
    };
    turns(kMono1, &QuarterTurnAnticlockwiseMono1, &QuarterTurnClockwiseMono1);
    turns(kGray8, &QuarterTurnAnticlockwise8, &QuarterTurnClockwise8);
    turns(kPalette8, &QuarterTurnAnticlockwise8, &QuarterTurnClockwise8);
    turns(kRgb24, &QuarterTurnAnticlockwise24, &QuarterTurnClockwise24);

    for (std::int32_t format = kMono1; format <= kRgb24; ++format) {
        HalfTurnKernels.entries[format] = &HalfTurnInPlace;
        FlipKernels.entries[format * 2 + kFlipUpsideDown] = &UpsideDown;
    }
    FlipKernels.entries[kMono1 * 2 + kFlipMirror] = &MirrorMono1;
    FlipKernels.entries[kGray8 * 2 + kFlipMirror] = &Mirror8;
    FlipKernels.entries[kPalette8 * 2 + kFlipMirror] = &Mirror8;
    FlipKernels.entries[kRgb24 * 2 + kFlipMirror] = &Mirror24;

    CropKernels.entries[kMono1] = &CropMono1;
    CropKernels.entries[kGray8] = &Crop8;
    CropKernels.entries[kPalette8] = &Crop8;
    CropKernels.entries[kRgb24] = &Crop24;
}

}  // namespace tvx
