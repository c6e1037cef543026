// The geometry tables: every format has an entry in each of them.
#include "geometry/geometry_kernels.h"

namespace tvx {

QuarterTurnKernelTable QuarterTurnKernels;
HalfTurnKernelTable HalfTurnKernels;
FlipKernelTable FlipKernels;
CropKernelTable CropKernels;

// The four tables are reset before an entry is written, and each entry is placed through the index
// function of its table, so this order and those functions must stay in step with the lookups.
void FillGeometryKernels() {
    QuarterTurnKernels.Reset();
    HalfTurnKernels.Reset();
    FlipKernels.Reset();
    CropKernels.Reset();

    // Fills the three neighbouring slots of one format, format * 3 + 0 to 2. The middle one is the
    // same HalfTurnCopy for all formats, so callers pass only the two quarter turns.
    auto turns = [](std::int32_t format, QuarterTurnKernelTable::Kernel anticlockwise,
                    QuarterTurnKernelTable::Kernel clockwise) {
        QuarterTurnKernels.entries[QuarterTurnIndex(format, kTurnAnticlockwise)] = anticlockwise;
        QuarterTurnKernels.entries[QuarterTurnIndex(format, kTurnHalf)] = &HalfTurnCopy;
        QuarterTurnKernels.entries[QuarterTurnIndex(format, kTurnClockwise)] = clockwise;
    };
    turns(kMono1, &QuarterTurnAnticlockwiseMono1, &QuarterTurnClockwiseMono1);
    turns(kGray8, &QuarterTurnAnticlockwise8, &QuarterTurnClockwise8);
    turns(kPalette8, &QuarterTurnAnticlockwise8, &QuarterTurnClockwise8);
    turns(kRgb24, &QuarterTurnAnticlockwise24, &QuarterTurnClockwise24);

    // These two kernels serve every format, so the loop relies on the format codes being
    // consecutive from kMono1 to kRgb24.
    for (std::int32_t format = kMono1; format <= kRgb24; ++format) {
        HalfTurnKernels.entries[HalfTurnIndex(format)] = &HalfTurnInPlace;
        FlipKernels.entries[FlipIndex(format, kFlipUpsideDown)] = &UpsideDown;
    }
    // Mirrors depend on the pixel size. Gray8 and Palette8 share one because it moves whole bytes
    // without interpreting them.
    FlipKernels.entries[FlipIndex(kMono1, kFlipMirror)] = &MirrorMono1;
    FlipKernels.entries[FlipIndex(kGray8, kFlipMirror)] = &Mirror8;
    FlipKernels.entries[FlipIndex(kPalette8, kFlipMirror)] = &Mirror8;
    FlipKernels.entries[FlipIndex(kRgb24, kFlipMirror)] = &Mirror24;

    CropKernels.entries[CropIndex(kMono1)] = &CropMono1;
    CropKernels.entries[CropIndex(kGray8)] = &Crop8;
    CropKernels.entries[CropIndex(kPalette8)] = &Crop8;
    CropKernels.entries[CropIndex(kRgb24)] = &Crop24;
}

}  // namespace tvx
