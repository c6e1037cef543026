// Whole-pixel shears of Mono1 pages go through Palette8 (each bit becomes
// index 0 or 1) and stay Palette8, so that the background may be a third
// colour.
#include "geometry/rotate/converted_pass.h"
#include "geometry/rotate/rotate_kernels.h"

namespace tvx {

ResultCode ShearHorizontalMono1(const Page& source, Page& destination, const ShearArguments& arguments,
                                ProgressFunction progress, void* context) {
    return ThroughFormat(source, destination, kPalette8, progress, context,
                         [&](const Page& converted, ProgressFunction p, void* c) {
                             return ShearHorizontal8(converted, destination, arguments, p, c);
                         });
}

ResultCode ShearVerticalMono1(const Page& source, Page& destination, const ShearArguments& arguments,
                              ProgressFunction progress, void* context) {
    return ThroughFormat(source, destination, kPalette8, progress, context,
                         [&](const Page& converted, ProgressFunction p, void* c) {
                             return ShearVertical8(converted, destination, arguments, p, c);
                         });
}

}  // namespace tvx
