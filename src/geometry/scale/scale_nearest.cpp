/*
 * Scales pages of whole-byte pixels by picking one source pixel for each destination pixel. The
 * column offsets are the same for every row, so they are worked out once into a table; the row
 * loop then finds a source row and hands both to the format's copyRow. ScaleNearestBytes owns the
 * table and frees it on each way out. Progress is called outside the FloatModeScope blocks, so the
 * host's callback does not run inside them.
 */
#include "geometry/scale/scale_nearest.h"

#include <cstring>

#include "geometry/destination_page.h"
#include "geometry/scale/float_mode.h"
#include "geometry/scale/scale_memory.h"

namespace tvx {

namespace {

// trunc((i + 0.5) x ratio), never past the last of `count` positions.
inline std::int32_t NearestOf(std::int32_t i, double ratio, std::int32_t count) {
    // Adding 0.5 samples at the pixel's centre: 5 columns to 3 gives a ratio of 1.667 and
    // positions 0.83, 2.5 and 4.17, so columns 0, 2 and 4.
    const auto n = static_cast<std::int32_t>((static_cast<double>(i) + 0.5) * ratio);
    return n < count - 1 ? n : count - 1;
}

[[gnu::noinline]] void FillColumns(std::int32_t* columns, std::int32_t width, std::int32_t sourceWidth,
                                   std::int32_t bytes) {
    const double ratio = static_cast<double>(sourceWidth) / static_cast<double>(width);
    for (std::int32_t i = 0; i < width; ++i) columns[i] = bytes * NearestOf(i, ratio, sourceWidth);
}

[[gnu::noinline]] std::int32_t SourceRowOf(std::int32_t j, std::int32_t height, std::int32_t sourceHeight) {
    return NearestOf(j, static_cast<double>(sourceHeight) / static_cast<double>(height), sourceHeight);
}

}  // namespace

ResultCode ScaleNearestBytes(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             std::int32_t bytes, NearestRow copyRow, ProgressFunction progress, void* context) {
    if (width < 1 || height < 1) {
        ClearPage(destination);
        return InvalidArgument;
    }
    const std::int32_t sourceWidth = source.Width(), sourceHeight = source.Height();
    if (sourceWidth < 1 || sourceHeight < 1) {
        ClearPage(destination);
        return Failed;
    }
    auto* columns =
        static_cast<std::int32_t*>(AllocateBlock(SizeProduct(static_cast<std::uint32_t>(width), sizeof(std::int32_t))));
    if (!columns) {
        ClearPage(destination);
        return OutOfMemory;
    }
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) {
        MemFree(columns);
        return result;
    }
    {
        FloatModeScope mode;
        FillColumns(columns, width, sourceWidth, bytes);
    }
    if (!progress(1, static_cast<std::uint32_t>(height), context)) {
        MemFree(columns);
        ClearPage(destination);
        return Cancelled;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytesOf(destination.format, width));
    // No source row is -1, so row 0 goes through copyRow and a row above it is never read.
    std::int32_t previous = -1;
    for (std::int32_t j = 0; j < height; ++j) {
        std::int32_t from;
        {
            FloatModeScope mode;
            from = SourceRowOf(j, height, sourceHeight);
        }
        // Source rows never decrease as j grows, so repeats are adjacent: 2 rows to 4 take 0, 0,
        // 1, 1.
        if (from == previous)
            std::memcpy(destination.Row(j), destination.Row(j - 1), rowBytes);
        else
            copyRow(source.Row(from), columns, width, destination.Row(j));
        previous = from;
        if (!progress(2, static_cast<std::uint32_t>(j + 1), context)) {
            MemFree(columns);
            ClearPage(destination);
            return Cancelled;
        }
    }
    MemFree(columns);
    // The page is complete, so the answer to this last call is ignored.
    progress(3, static_cast<std::uint32_t>(height), context);
    return kOk;
}

}  // namespace tvx
