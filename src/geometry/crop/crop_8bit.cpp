// Crop of the 8-bit formats (Gray8 and Palette8 share it): the rows of the
// rectangle copied, then the colours the rectangle does not use dropped from
// a palette page, as two steps of a nested meter.
#include "colour/compact/colour_compaction.h"
#include "geometry/crop/crop_rows.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

ResultCode Crop8(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress,
                 void* context) {
    if (!InsideSource(source, area)) return InvalidArgument;
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    ResultCode result = PrepareDestination(source, destination, area.width, area.height);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    const bool done = StageCallback(1, static_cast<std::uint32_t>(area.height), &steps) &&
                      CopyRows(source, destination, area.y, static_cast<std::size_t>(area.x),
                               static_cast<std::size_t>(area.width), &StageCallback, &steps) &&
                      steps.Advance(1);
    if (!done) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    result = CompactPaletteColors(destination, false, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
