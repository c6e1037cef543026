// Smooth shears: every line moves by a fractional number of pixels and
// blends with its neighbour in 16.16 fixed point. They work in Rgb24; other
// formats are converted first.
#include "geometry/destination_page.h"
#include "geometry/rotate/converted_pass.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/shear_lines.h"

namespace tvx {

namespace {

// Shears a page by fractional pixel distances, blending neighbours along each moved line. The
// entry points choose the direction, the dispatcher sends Rgb24 pages straight to the kernel and
// others through a converted copy, and the kernel plans, allocates and then draws. Conversion
// changes only the source handed on; factor, colour and direction stay the same on both paths.
ResultCode ShearSmoothRgb24(const Page& source, Page& destination, double factor, TableColour colour,
                            bool horizontal, ProgressFunction progress, void* context) {
    // Snapped before anything is derived from it, so that the extent, the column plan and the row
    // moves all use the same factor; a mix could make the moves disagree with the size of the
    // destination.
    factor = SnapDiagonal(factor);
    const ShearSpan span = ShearExtent(factor, horizontal ? source.Height() : source.Width());
    std::int32_t width = 0, height = 0;
    BackgroundRow row;
    LineBuffer<std::uint8_t> rowBuffer;
    ColumnMoves moves;
    // Only columns need the row buffer, 3 bytes for each pixel of a row. The product is taken in
    // 64 bits: a width of 800,000,000 gives 2,400,000,000 bytes, which would overflow 32 signed
    // bits but here reaches Allocate intact and is refused.
    if (!GrowBy(source.Width(), source.Height(), horizontal, span.extent, width, height) ||
        !row.Prepare24(colour, width) ||
        (!horizontal && (!rowBuffer.Allocate(static_cast<std::uint64_t>(source.Width()) * 3) ||
                         !moves.PlanSmooth(factor, span, source.Width())))) {
        ClearPage(destination);
        return OutOfMemory;
    }
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) return result;
    const bool done = horizontal ? SmoothRows(AreaOf(source), AreaOf(destination), factor, row, rowBuffer, progress,
                                              context)
                                 : SmoothColumns(AreaOf(source), AreaOf(destination), moves, row, rowBuffer, progress,
                                                 context);
    if (!done) result = Cancelled;
    if (result != kOk) ClearPage(destination);
    return result;
}

ResultCode ShearSmooth(const Page& source, Page& destination, double factor, TableColour colour, bool horizontal,
                       ProgressFunction progress, void* context) {
    if (source.format == kRgb24)
        return ShearSmoothRgb24(source, destination, factor, colour, horizontal, progress, context);
    return ThroughFormat(source, destination, kRgb24, progress, context,
                         [&](const Page& converted, ProgressFunction p, void* c) {
                             // Reports through the p and c that ThroughFormat supplies, not the
                             // caller's own pair, so that the conversion step controls how the
                             // shear's progress is passed on.
                             return ShearSmoothRgb24(converted, destination, factor, colour, horizontal, p, c);
                         });
}

}  // namespace

ResultCode ShearHorizontalSmooth(const Page& source, Page& destination, const ShearArguments& arguments,
                                 ProgressFunction progress, void* context) {
    return ShearSmooth(source, destination, arguments.factor, arguments.background, true, progress, context);
}

ResultCode ShearVerticalSmooth(const Page& source, Page& destination, const ShearArguments& arguments,
                               ProgressFunction progress, void* context) {
    return ShearSmooth(source, destination, arguments.factor, arguments.background, false, progress, context);
}

}  // namespace tvx
