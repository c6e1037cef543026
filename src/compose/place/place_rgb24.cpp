#include <cstring>

#include "compose/place/place_kernels.h"
#include "compose/streamed_copy.h"

namespace tvx {

ResultCode PlaceRgb24(Page& destination, const Page& source, const PlaceArguments& place, ProgressFunction progress,
                      void* context) {
    const PageRect& r = place.area;
    const auto rows = static_cast<std::uint32_t>(r.height);
    if (!progress(1, rows, context)) return Cancelled;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * 3;
    const std::size_t to = static_cast<std::size_t>(r.x) * 3, from = static_cast<std::size_t>(place.sourceX) * 3;
    // Within one page a source above the destination is read bottom-up, so
    // that no row is overwritten before it is copied; a row onto itself is
    // a move.
    const bool samePage = &source == &destination;
    const bool upwards = samePage && place.sourceY < r.y;
    const bool streaming = !samePage && static_cast<std::uint64_t>(bytes) * rows >= kStreamingBytes;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const auto j = static_cast<std::int32_t>(upwards ? rows - 1 - i : i);
        std::uint8_t* target = destination.Row(r.y + j) + to;
        const std::uint8_t* row = source.Row(place.sourceY + j) + from;
        if (samePage)
            std::memmove(target, row, bytes);
        else if (streaming)
            StreamCopy(target, row, bytes);
        else
            std::memcpy(target, row, bytes);
        if (!progress(2, i + 1, context)) {
            if (streaming) EndStreaming();
            return Cancelled;
        }
    }
    if (streaming) EndStreaming();
    progress(3, rows, context);
    return kOk;
}

}  // namespace tvx
