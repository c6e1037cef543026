#include <cstring>

#include "compose/fill/fill_kernels.h"

namespace tvx {

ResultCode FillGray8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const TableColour colour = fill.colour;
    // Only a grey colour has a level of its own: GrayLevel of (g, g, g) is g.
    if (colour.Blue() != colour.Green() || colour.Green() != colour.Red())
        return FillInRicherFormat(page, kRgb24, &FillRgb24, fill, progress, context);
    const PageRect& r = fill.area;
    if (!progress(1, static_cast<std::uint32_t>(r.height), context)) return Cancelled;
    // The answers are not looked at: without a host to see them the rows
    // are not reported.
    const bool reportRows = ReachesHost(progress, context);
    for (std::int32_t row = 0; row < r.height; ++row) {
        std::memset(page.Row(r.y + row) + r.x, colour.Blue(), static_cast<std::size_t>(r.width));
        if (reportRows) progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    progress(2, static_cast<std::uint32_t>(r.height), context);
    return kOk;
}

}  // namespace tvx
