#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "compose/fill/fill_kernels.h"
#include "compose/fill/mono1_run.h"
#include "model/find_palette_colour.h"

namespace tvx {

ResultCode FillMono1(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const PageRect& r = fill.area;
    if (FillsWholePage(page, r)) {
        if (!progress(1, 1, context)) return Cancelled;
        SetEntryColour(page.colours[0], fill.colour);
        page.header.clrUsed = 1;
        std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize));
        progress(2, 1, context);
        progress(3, 1, context);
        return kOk;
    }
    // Entries beyond the second name no pixel of a Mono1 page.
    const std::uint32_t used = page.header.clrUsed < 2 ? page.header.clrUsed : 2;
    std::int32_t index = FindPaletteColour(page.colours, used, fill.colour);
    if (index < 0 && used == 2) return FillInRicherFormat(page, kPalette8, &FillPalette8, fill, progress, context);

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
    const auto rows = static_cast<std::uint32_t>(r.height);
    StageCallback(1, rows, &nested);
    // The answers to the rows are not looked at: without a host to see them
    // they are left out.
    const bool reportRows = ReachesHost(&StageCallback, &nested);
    if (r.width > 0) {
        const Mono1Run run = Mono1RunOf(r.x, r.width);
        for (std::int32_t row = 0; row < r.height; ++row) {
            if (index == 0)
                ClearMono1Run(page.Row(r.y + row), run);
            else
                SetMono1Run(page.Row(r.y + row), run);
            if (reportRows) StageCallback(2, static_cast<std::uint32_t>(row + 1), &nested);
        }
    }
    if (!StageCallback(3, rows, &nested) || !nested.Advance(1)) {
        nested.Finish(false);
        return Cancelled;
    }
    // A colour whose every pixel the run covered leaves the table.
    const ResultCode result = CompactMono1Colors(page, &StageCallback, &nested);
    nested.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
