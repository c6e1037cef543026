// TVX_ReplaceColor: on Rgb24 pages every pixel of one colour takes another;
// on palette pages one colour-table entry changes, the pixels stay. A
// colour with bit 24 set names a colour-table entry by its low byte.
#include "colour/edit/colour_edit_kernels.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

constexpr std::uint32_t kIndexFlag = 0x01000000u;

bool NamesAnEntry(WindowsColour colour) { return (colour.value & kIndexFlag) != 0; }
std::uint32_t EntryOf(WindowsColour colour) { return colour.value & 0xFFu; }

// Mono1, Palette8, and Gray8 taken as a palette. The entry to change is the
// one named, or the highest entry in use holding the old colour.
ResultCode ReplaceEntry(Page& page, WindowsColour from, WindowsColour to, ProgressFunction progress, void* context) {
    const std::int32_t index = NamesAnEntry(from)
                                   ? static_cast<std::int32_t>(EntryOf(from))
                                   : FindPaletteColour(page.colours, page.header.clrUsed, from);
    if (index < 0) return InvalidArgument;
    if (!progress(1, 1, context)) return Cancelled;
    // A grey page becomes a palette page of the same pixels and grey table;
    // only then can one of its entries hold a colour.
    if (page.format == kGray8) page.format = kPalette8;
    ColourEntry& entry = page.colours[index];
    if (NamesAnEntry(to)) {
        const ColourEntry& source = page.colours[EntryOf(to)];
        entry.blue = source.blue;
        entry.green = source.green;
        entry.red = source.red;
    } else {
        SetFromWindowsColour(entry, to);
    }
    progress(3, 1, context);
    return kOk;
}

}  // namespace

ResultCode ImageLibrary::ReplaceColor(ImageHandle handle, std::int32_t pageIndex, WindowsColour from,
                                      WindowsColour to) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    PageWalk walk;
    walk.noPixels = PageTrouble::Pass;  // left as it is; counts as done
    return RunPageOperation(*this, call, walk, [from, to](Page& page, PageVisit& visit) -> ResultCode {
        if (!HoldsPixels(page)) return kOk;
        if (page.format != kRgb24) return ReplaceEntry(page, from, to, visit.progress, visit.context);
        // An Rgb24 page has no entries to name.
        if (NamesAnEntry(from) || NamesAnEntry(to)) return InvalidArgument;
        return ReplaceColourRgb24(page, ToTable(from), ToTable(to), visit.progress, visit.context);
    });
}

}  // namespace tvx
