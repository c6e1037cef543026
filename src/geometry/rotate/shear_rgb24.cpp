// Whole-pixel shears of Rgb24 pages, the background drawn from a prepared
// row of the colour.
#include "geometry/destination_page.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/shear_lines.h"

namespace tvx {

namespace {

// Shears an Rgb24 page by whole pixels into a destination page, moving rows or columns according
// to one flag that the two entry points set. The shared routine obtains the grown size, the
// background row and, for columns, the runs before it prepares the destination and moves the
// pixels. If one of those first steps fails, or the host cancels, the destination is cleared.
ResultCode ShearRgb24(const Page& source, Page& destination, double factor, TableColour colour, bool horizontal,
                      ProgressFunction progress, void* context) {
    // The extent follows from the number of lines that move: the height for rows, the width for
    // columns.
    const ShearSpan span = ShearExtent(factor, horizontal ? source.Height() : source.Width());
    std::int32_t width = 0, height = 0;
    BackgroundRow row;
    ColumnMoves moves;
    // The order matters: GrowBy sets the width that the background row is then prepared for, and
    // the runs are planned only when columns move.
    if (!GrowBy(source.Width(), source.Height(), horizontal, span.extent, width, height) ||
        !row.Prepare24(colour, width) || (!horizontal && !moves.PlanWhole(factor, span, source.Width()))) {
        ClearPage(destination);
        return OutOfMemory;
    }
    const ResultCode prepared = PrepareDestination(source, destination, width, height);
    if (prepared != kOk) return prepared;
    LineBuffer<std::uint8_t> unused;  // out of place: no row buffer
    const bool done = horizontal ? WholeRows(AreaOf(source), AreaOf(destination), factor, row, 3, progress, context)
                                 : WholeColumns(AreaOf(source), AreaOf(destination), moves, row, 3, unused, progress, context);
    if (!done) {
        ClearPage(destination);
        return Cancelled;
    }
    return kOk;
}

}  // namespace

ResultCode ShearHorizontalRgb24(const Page& source, Page& destination, const ShearArguments& arguments,
                                ProgressFunction progress, void* context) {
    return ShearRgb24(source, destination, arguments.factor, arguments.background, true, progress, context);
}

ResultCode ShearVerticalRgb24(const Page& source, Page& destination, const ShearArguments& arguments,
                              ProgressFunction progress, void* context) {
    return ShearRgb24(source, destination, arguments.factor, arguments.background, false, progress, context);
}

}  // namespace tvx
