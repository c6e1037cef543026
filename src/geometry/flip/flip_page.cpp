// Flips for reading and writing: the flip kernels with a private meter that
// has no host callback, so nothing is reported.
#include "geometry/geometry_kernels.h"

namespace tvx {

ResultCode FlipPage(Page& page, std::int32_t kind) {
    if (page.format < kMono1 || page.format > kRgb24 || !page.bits) return Failed;
    if (kind != kFlipMirror && kind != kFlipUpsideDown) return InvalidArgument;
    ProgressMeter silent;
    return FlipKernels[FlipIndex(page.format, kind)](page, &StageCallback, &silent);
}

}  // namespace tvx
