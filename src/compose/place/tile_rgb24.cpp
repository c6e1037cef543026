#include <cstring>

#include "compose/place/place_kernels.h"
#include "compose/streamed_copy.h"

namespace tvx {

ResultCode TileRgb24(Page& destination, const Page& source, std::int32_t x, std::int32_t y, ProgressFunction progress,
                     void* context) {
    const std::int32_t tileHeight = source.Height();
    const bool tiles = tileHeight > 0 && source.Width() > 0;
    const auto rows = static_cast<std::uint32_t>(tiles ? destination.Height() - y : 0);
    if (!progress(1, rows, context)) return Cancelled;
    const std::size_t start = static_cast<std::size_t>(x) * 3;
    const std::size_t length = static_cast<std::size_t>(destination.Width() - x) * 3;
    const std::size_t piece = static_cast<std::size_t>(source.Width()) * 3;
    const bool streaming = static_cast<std::uint64_t>(length) * rows >= kStreamingBytes;
    for (std::uint32_t j = 0; j < rows; ++j) {
        std::uint8_t* to = destination.Row(y + static_cast<std::int32_t>(j)) + start;
        if (j >= static_cast<std::uint32_t>(tileHeight)) {
            // The rows of the first tile are done already; kept in the
            // caches, they are the copies of every further row.
            const std::uint8_t* from =
                destination.Row(y + static_cast<std::int32_t>(j % static_cast<std::uint32_t>(tileHeight))) + start;
            if (streaming)
                StreamCopy(to, from, length);
            else
                std::memcpy(to, from, length);
        } else {
            // One copy of the source row, then the copies made so far doubled
            // until the row is full, the last one cut at the edge.
            std::size_t filled = piece < length ? piece : length;
            std::memcpy(to, source.Row(static_cast<std::int32_t>(j)), filled);
            while (filled < length) {
                const std::size_t chunk = filled < length - filled ? filled : length - filled;
                std::memcpy(to + filled, to, chunk);
                filled += chunk;
            }
        }
        if (!progress(2, j + 1, context)) {
            if (streaming) EndStreaming();
            return Cancelled;
        }
    }
    if (streaming) EndStreaming();
    progress(3, rows, context);
    return kOk;
}

}  // namespace tvx
