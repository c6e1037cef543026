// Whole-pixel rotation of Gray8, Palette8 and Rgb24 pages: the quarter turn,
// the three shears moving whole pixels and the crop, in the page's format
// where the background allows it (see RotateOnCanvas).
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_canvas.h"

namespace tvx {

ResultCode RotateWholePixels(const Page& source, Page& destination, const RotateArguments& arguments,
                             ProgressFunction progress, void* context) {
    return RotateOnCanvas(source, destination, arguments.degrees, arguments.background, false, progress, context);
}

}  // namespace tvx
