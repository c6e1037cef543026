// Fills of the indexed formats: only the whole page, which becomes one
// colour.
#include <cstring>

#include "compose/fill/fill_kernels.h"
#include "model/find_palette_colour.h"

namespace tvx {

namespace {

bool WholePage(const Page& page, const PageRect& r) {
    return r.x == 0 && r.y == 0 && r.width == page.Width() && r.height == page.Height();
}

// Entry 0 is the colour (its reserved byte stays), it is the only one in use,
// and every pixel is 0.
void ResetToOneColour(Page& page, TableColour colour) {
    SetEntryColour(page.colours[0], colour);
    page.header.clrUsed = 1;
    std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize));
}

}  // namespace

ResultCode FillPalette8(Page& page, const FillArguments& fill, ProgressFunction, void*) {
    if (!WholePage(page, fill.area)) return PixelFormatUnsupported;
    ResetToOneColour(page, fill.colour);
    return kOk;
}

ResultCode FillMono1(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    if (!WholePage(page, fill.area)) return PixelFormatUnsupported;
    if (!progress(1, 1, context)) return Cancelled;
    ResetToOneColour(page, fill.colour);
    progress(2, 1, context);
    progress(3, 1, context);
    return kOk;
}

}  // namespace tvx
