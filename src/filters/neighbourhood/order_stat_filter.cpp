// OrderStatFilter: the padded copy, then the rows in bands through the
// network (radius 1) or the sliding histograms.
#include <cstring>
#include <limits>

#include "filters/neighbourhood/order_statistic.h"
#include "frame/allocator.h"

namespace tvx {

PaddedCopy::~PaddedCopy() { MemFree(bytes_); }

ResultCode PaddedCopy::Build(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                             std::int32_t radius) {
    // Drops the copy of an earlier Build; the pointer is cleared because the size check below can
    // return before a new one is set, and the destructor would free the old block again.
    MemFree(bytes_);
    bytes_ = nullptr;
    // A margin of radius pixels on each side: width 100 and radius 2 give (100 + 4) x 3 = 312
    // bytes a row.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 2 * static_cast<std::uint64_t>(radius)) * 3;
    const std::uint64_t rows = static_cast<std::uint64_t>(height) + 2 * static_cast<std::uint64_t>(radius);
    if (rowBytes * rows > std::numeric_limits<std::size_t>::max() / 2) return OutOfMemory;
    bytes_ = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(rowBytes * rows)));
    if (!bytes_) return OutOfMemory;
    rowBytes_ = static_cast<std::size_t>(rowBytes);
    width_ = width;
    height_ = height;
    radius_ = radius;
    const std::size_t edge = static_cast<std::size_t>(radius) * 3, pixelBytes = static_cast<std::size_t>(width) * 3;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* out = bytes_ + (static_cast<std::size_t>(y) + static_cast<std::size_t>(radius)) * rowBytes_;
        // The margins repeat the row's first and last pixel, so the width must be at least 1.
        for (std::size_t i = 0; i < edge; i += 3) std::memcpy(out + i, in, 3);
        std::memcpy(out + edge, in, pixelBytes);
        for (std::size_t i = 0; i < edge; i += 3) std::memcpy(out + edge + pixelBytes + i, in + pixelBytes - 3, 3);
    }
    // Runs after the loop because it copies rows that already have their side margins, which fills
    // the corners with the page's corner pixels too.
    const std::uint8_t* first = Row(radius);
    const std::uint8_t* last = Row(radius + height - 1);
    for (std::int32_t i = 0; i < radius; ++i) {
        std::memcpy(bytes_ + static_cast<std::size_t>(i) * rowBytes_, first, rowBytes_);
        std::memcpy(bytes_ + (static_cast<std::size_t>(radius) + static_cast<std::size_t>(height) +
                              static_cast<std::size_t>(i)) *
                                 rowBytes_,
                    last, rowBytes_);
    }
    return kOk;
}

ResultCode OrderStatFilter(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                           std::int32_t radius, std::int32_t threshold, ProgressFunction progress, void* meter) {
    if (height <= 0 || width <= 0) return kOk;
    const std::uint32_t weights[2] = {1, 2 * static_cast<std::uint32_t>(radius) + 1};
    ProgressMeter stages(progress, meter);
    if (!stages.Start(weights, 2)) {
        stages.Finish(false);
        return Cancelled;
    }
    // Each return from here on goes through end, so that the meter is finished once with the
    // outcome.
    auto end = [&stages](ResultCode result) {
        stages.Finish(result == kOk);
        return result;
    };
    if (!StageCallback(1, 1, &stages)) return end(Cancelled);
    // The filter writes into pixels, so the windows read this copy; otherwise they would pick up
    // rows already filtered.
    PaddedCopy padded;
    ResultCode result = padded.Build(pixels, width, height, stride, radius);
    if (result != kOk) return end(result);
    if (!StageCallback(3, 1, &stages)) return end(Cancelled);

    OrderStatRows* rows = radius == 1 ? NewNetworkRows(padded, pixels, stride, threshold)
                                      : NewHistogramRows(padded, pixels, stride, threshold);
    if (!rows) return end(OutOfMemory);
    // Bands of rows between progress calls: the histograms work across the
    // page in stripes that stay in the cache for a band's rows.
    constexpr std::int32_t kBand = 32;
    result = kOk;
    if (!StageCallback(1, static_cast<std::uint32_t>(height), &stages)) result = Cancelled;
    // Bands must go down from row 0 without gaps: the histograms are filled at row 0 and then slid
    // from the row before. Height 70 gives rows 0-31, 32-63 and 64-69. The 64-bit counter cannot
    // overflow when a band is added near the largest height.
    for (std::int64_t first = 0; result == kOk && first < height; first += kBand) {
        const std::int32_t last = static_cast<std::int32_t>(height - first > kBand ? first + kBand : height);
        rows->Rows(static_cast<std::int32_t>(first), last);
        // A refusal ends the loop through result, not by a return, so that rows is still deleted;
        // the bands done stay filtered.
        if (!StageCallback(2, static_cast<std::uint32_t>(last - 1), &stages)) result = Cancelled;
    }
    delete rows;
    // A refusal here also gives Cancelled, although every row has been written by then.
    if (result == kOk && !StageCallback(3, static_cast<std::uint32_t>(height), &stages)) result = Cancelled;
    return end(result);
}

}  // namespace tvx
