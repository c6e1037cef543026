#include "geometry/scale/scale_linear.h"

#include "geometry/destination_page.h"
#include "geometry/scale/float_mode.h"
#include "geometry/scale/linear_rows.h"
#include "geometry/scale/scale_memory.h"

namespace tvx {

namespace {

// Floats of the row buffer: a source row, then the zeros that the
// horizontal pass may read past it.
std::uint64_t BufferFloats(std::int32_t sourceWidth, std::uint64_t span, std::int32_t channels) {
    return SizeSum(
        SizeProduct(SizeSum(static_cast<std::uint32_t>(sourceWidth), span), static_cast<std::uint32_t>(channels)), 4);
}

class RowBuffer {
public:
    ~RowBuffer() { MemFree(floats_); }
    bool Allocate(std::uint64_t count) {
        floats_ = static_cast<float*>(AllocateBlock(SizeProduct(count, sizeof(float))));
        return floats_ != nullptr;
    }
    float* get() const { return floats_; }

private:
    float* floats_ = nullptr;
};

[[gnu::noinline]] void FilterRow(const Page& source, const Contributions& rows, const Contributions& columns,
                                 std::int32_t j, std::uint32_t sourceBytes, HorizontalPass horizontal, float* buffer,
                                 std::uint8_t* destinationRow) {
    const std::int32_t g = j >> 2, lane = j & 3;
    VerticalPass(source.Row(rows.First(j)), source.stride, rows.Count(j), rows.Group(g, 0) + lane, sourceBytes, buffer);
    horizontal(buffer, columns, destinationRow);
}

}  // namespace

ResultCode ScaleLinearBytes(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            std::int32_t channels, HorizontalPass horizontal, ProgressFunction progress,
                            void* context) {
    if (width < 1 || height < 1) {
        ClearPage(destination);
        return InvalidArgument;
    }
    const std::int32_t sourceWidth = source.Width(), sourceHeight = source.Height();
    if (sourceWidth < 1 || sourceHeight < 1) {
        ClearPage(destination);
        return Failed;
    }
    // Everything but the page is sized before anything is allocated: the
    // page's own size is checked by AllocatePixels before it allocates.
    // (Blocks of the columns, up to the window + 4 samples, are optional.)
    const std::uint64_t columnWindow = ReachOf(width, sourceWidth).window;
    if (Contributions::BytesBound(height, sourceHeight) > kLargestBlock ||
        Contributions::BytesBound(width, sourceWidth) > kLargestBlock ||
        SizeProduct(BufferFloats(sourceWidth, SizeSum(columnWindow, 4), channels), sizeof(float)) > kLargestBlock) {
        ClearPage(destination);
        return OutOfMemory;
    }
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) return result;
    Contributions rows, columns;
    RowBuffer buffer;
    if (!rows.Build(height, sourceHeight) || !columns.Build(width, sourceWidth)) {
        ClearPage(destination);
        return OutOfMemory;
    }
    // One channel reads four outputs' samples at a time: over blocks when
    // their windows are short (without them when they cannot be had).
    if (channels == 1) columns.BuildBlocks();
    const std::int32_t slack = columns.Span() > columns.BlockSpan() ? columns.Span() : columns.BlockSpan();
    if (!buffer.Allocate(BufferFloats(sourceWidth, static_cast<std::uint32_t>(slack), channels))) {
        ClearPage(destination);
        return OutOfMemory;
    }
    if (!progress(1, static_cast<std::uint32_t>(height), context)) {
        ClearPage(destination);
        return Cancelled;
    }
    const std::uint32_t sourceBytes = static_cast<std::uint32_t>(sourceWidth) * static_cast<std::uint32_t>(channels);
    for (std::int32_t j = 0; j < height; ++j) {
        {
            FloatModeScope mode;
            FilterRow(source, rows, columns, j, sourceBytes, horizontal, buffer.get(), destination.Row(j));
        }
        if (!progress(2, static_cast<std::uint32_t>(j + 1), context)) {
            result = Cancelled;
            break;
        }
    }
    progress(3, static_cast<std::uint32_t>(height), context);
    return result;
}

}  // namespace tvx
