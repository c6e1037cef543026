// The order-statistic filter behind dust and scratch removal, median and
// despeckle: each channel of each pixel is compared with m, the k-th smallest
// value of that channel in the (2r + 1) x (2r + 1) window around the pixel
// (edge pixels repeated beyond the page), k = (2r + 2) r; a value farther
// than the threshold from m becomes m. For r = 1 that is the 4th smallest
// of 9, one below the median.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/allocator.h"
#include "model/page.h"

namespace tvx {

constexpr std::int32_t kOrderStatMaxRadius = 200;

constexpr std::uint32_t OrderStatRank(std::int32_t radius) {
    return static_cast<std::uint32_t>((2 * radius + 2) * radius);
}

// Filters Rgb24 pixels in place (radius 1 to 200, threshold 0 to 255).
// Progress: a nested meter of two stages weighing 1 and 2r + 1: the padded
// copy, reported as (1, 1), (3, 1); then the rows as (1, height), (2, index
// of the last row done, from 0) after each band of rows, (3, height). A
// refusal stops after a band (the rows done stay filtered) with Cancelled;
// OutOfMemory leaves the pixels as they were. A page of height 0 is left
// alone.
ResultCode OrderStatFilter(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                           std::int32_t radius, std::int32_t threshold, ProgressFunction progress, void* meter);

// The page with r copies of its first and last pixel beside each row and r
// copies of its first and last padded row above and below: 3 bytes a pixel,
// (width + 2r) x 3 bytes a row without padding, height + 2r rows. Padded
// pixel (x, y) is the page's pixel (x - r, y - r), clamped to the page.
class PaddedCopy {
public:
    PaddedCopy() = default;
    ~PaddedCopy();
    PaddedCopy(const PaddedCopy&) = delete;
    PaddedCopy& operator=(const PaddedCopy&) = delete;
    // OutOfMemory when the copy cannot be had; width and height at least 1.
    ResultCode Build(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                     std::int32_t radius);
    const std::uint8_t* Row(std::int32_t paddedRow) const {
        return bytes_ + static_cast<std::size_t>(paddedRow) * rowBytes_;
    }
    std::size_t RowBytes() const { return rowBytes_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    std::int32_t Radius() const { return radius_; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t rowBytes_ = 0;
    std::int32_t width_ = 0, height_ = 0, radius_ = 0;
};

// The output rows of the filter, from the padded copy into the page's
// pixels. Rows() must be given consecutive bands of rows from row 0.
class OrderStatRows : public Allocated {
public:
    virtual ~OrderStatRows() = default;
    virtual void Rows(std::int32_t first, std::int32_t last) = 0;
};

// Sliding histograms for any radius: per column of the padded copy a
// histogram of its 2r + 1 window rows (moved down one row at a time), and per
// output row a window histogram moved along by adding one column and taking
// one away, in 16 coarse buckets whose 16 fine counts are brought up to date
// only when the search enters them. The cost per pixel does not grow with
// the radius. Null when memory is short.
OrderStatRows* NewHistogramRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride,
                                std::int32_t threshold);
// Radius 1: a selection network over each 3 x 3 window, 16 bytes at a time.
OrderStatRows* NewNetworkRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride,
                              std::int32_t threshold);

}  // namespace tvx
