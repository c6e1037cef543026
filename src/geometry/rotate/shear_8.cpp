// Whole-pixel shears of Gray8 and Palette8 pages. The background is a byte:
// a grey colour's level on a Gray8 page; on a Palette8 page the colour's
// index in the colour table, appended to the destination's table when it is
// missing. A Gray8 page with a coloured background, and a Palette8 page
// whose full table lacks the colour, are sheared through Rgb24.
#include "colour/gray_level.h"
#include "geometry/destination_page.h"
#include "geometry/rotate/converted_pass.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/shear_lines.h"
#include "model/find_palette_colour.h"

namespace tvx {

namespace {

struct Background8 {
    bool throughRgb24;
    std::uint8_t value;
    bool append;  // the value is a new colour-table entry
};

Background8 ResolveBackground(const Page& source, TableColour colour) {
    if (source.format == kGray8) {
        if (colour.Blue() == colour.Green() && colour.Green() == colour.Red())
            return {false, GrayLevel(colour.Red(), colour.Green(), colour.Blue()), false};
        return {true, 0, false};
    }
    const std::uint32_t used = source.header.clrUsed;
    const std::int32_t found = FindPaletteColour(source.colours, used, colour);
    if (found >= 0) return {false, static_cast<std::uint8_t>(found), false};
    if (used >= 256) return {true, 0, false};
    return {false, static_cast<std::uint8_t>(used), true};
}

ResultCode Shear8(const Page& source, Page& destination, double factor, TableColour colour, bool horizontal,
                  ProgressFunction progress, void* context) {
    const Background8 background = ResolveBackground(source, colour);
    if (background.throughRgb24) {
        return ThroughFormat(
            source, destination, kRgb24, progress, context, [&](const Page& converted, ProgressFunction p, void* c) {
                return horizontal ? ShearHorizontalRgb24(converted, destination, {factor, colour}, p, c)
                                  : ShearVerticalRgb24(converted, destination, {factor, colour}, p, c);
            });
    }
    const ShearSpan span = ShearExtent(factor, horizontal ? source.Height() : source.Width());
    std::int32_t width = 0, height = 0;
    if (!GrowBy(source.Width(), source.Height(), horizontal, span.extent, width, height)) {
        ClearPage(destination);
        return OutOfMemory;
    }
    BackgroundRow row;
    ColumnMoves moves;
    if (!row.Prepare8(background.value, width) ||
        (!horizontal && !moves.PlanWhole(factor, span, source.Width()))) {
        ClearPage(destination);
        return OutOfMemory;
    }
    const ResultCode prepared = PrepareDestination(source, destination, width, height);
    if (prepared != kOk) return prepared;
    if (background.append) {
        destination.colours[background.value] = ColourEntry{colour.Blue(), colour.Green(), colour.Red(), 0};
        destination.header.clrUsed = source.header.clrUsed + 1;
    }
    LineBuffer<std::uint8_t> unused;  // out of place: no row buffer
    const bool done = horizontal ? WholeRows(AreaOf(source), AreaOf(destination), factor, row, 1, progress, context)
                                 : WholeColumns(AreaOf(source), AreaOf(destination), moves, row, 1, unused, progress, context);
    if (!done) {
        ClearPage(destination);
        return Cancelled;
    }
    return kOk;
}

}  // namespace

ResultCode ShearHorizontal8(const Page& source, Page& destination, const ShearArguments& arguments,
                            ProgressFunction progress, void* context) {
    return Shear8(source, destination, arguments.factor, arguments.background, true, progress, context);
}

ResultCode ShearVertical8(const Page& source, Page& destination, const ShearArguments& arguments,
                          ProgressFunction progress, void* context) {
    return Shear8(source, destination, arguments.factor, arguments.background, false, progress, context);
}

}  // namespace tvx
