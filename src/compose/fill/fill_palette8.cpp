#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "compose/fill/fill_kernels.h"
#include "model/find_palette_colour.h"

namespace tvx {

ResultCode FillPalette8(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const PageRect& r = fill.area;
    if (FillsWholePage(page, r)) {
        // One colour, every pixel 0: the table is reset instead of painted.
        SetEntryColour(page.colours[0], fill.colour);
        page.header.clrUsed = 1;
        std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize));
        return kOk;
    }
    const std::uint32_t used = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
    std::int32_t index = FindPaletteColour(page.colours, used, fill.colour);
    if (index < 0 && used == 256) return FillInRicherFormat(page, kRgb24, &FillRgb24, fill, progress, context);

    ProgressMeter nested(progress, context);
    if (!nested.Start(nullptr, 2)) {
        nested.Finish(false);
        return Cancelled;
    }
    if (index < 0) {
        page.colours[used] = ColourEntry{fill.colour.Blue(), fill.colour.Green(), fill.colour.Red(), 0};
        page.header.clrUsed = used + 1;
        index = static_cast<std::int32_t>(used);
    }
    for (std::int32_t row = 0; row < r.height; ++row)
        std::memset(page.Row(r.y + row) + r.x, index, static_cast<std::size_t>(r.width));
    if (!nested.Advance(1)) {
        nested.Finish(false);
        return Cancelled;
    }
    // Colours the rectangle hid leave the table; a table that loses one is
    // ordered by grey level again.
    const ResultCode result = CompactPaletteColors(page, false, &StageCallback, &nested);
    nested.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
