// Crop of Rgb24 pages: the rows of the rectangle copied, one step per row.
#include "geometry/crop/crop_rows.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

ResultCode Crop24(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress,
                  void* context) {
    if (!InsideSource(source, area)) return InvalidArgument;
    if (!progress(1, static_cast<std::uint32_t>(area.height), context)) return Cancelled;
    ResultCode result = PrepareDestination(source, destination, area.width, area.height);
    if (result != kOk) return result;
    if (!CopyRows(source, destination, area.y, static_cast<std::size_t>(area.x) * 3,
                  static_cast<std::size_t>(area.width) * 3, progress, context)) {
        ClearPage(destination);
        return Cancelled;
    }
    return kOk;
}

}  // namespace tvx
