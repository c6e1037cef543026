// Whole-pixel rotation of Mono1 pages goes through Palette8 and stays
// Palette8 (even by 0 degrees), so that the background may be a third
// colour.
#include "geometry/rotate/converted_pass.h"
#include "geometry/rotate/rotate_kernels.h"

namespace tvx {

ResultCode RotateWholePixelsMono1(const Page& source, Page& destination, const RotateArguments& arguments,
                                  ProgressFunction progress, void* context) {
    return ThroughFormat(source, destination, kPalette8, progress, context,
                         [&](const Page& converted, ProgressFunction p, void* c) {
                             return RotateWholePixels(converted, destination, arguments, p, c);
                         });
}

}  // namespace tvx
