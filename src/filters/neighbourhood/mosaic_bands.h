// The frame the mosaic kernels share: cells cut to the page, the bands of
// one cell's height with their progress, the copy of a band's first row to
// its other rows, and the parts of the averaging (column sums of a band,
// exact rounded means).
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "frame/allocator.h"
#include "model/page.h"

namespace tvx::mosaic {

// Cuts the cells to the page; false when the mosaic changes nothing (a size
// of 0, an empty page, or cells of 1 x 1).
inline bool CutCells(std::int32_t width, std::int32_t height, std::int32_t& cellWidth, std::int32_t& cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0 || width <= 0 || height <= 0) return false;
    if (cellWidth > width) cellWidth = width;
    if (cellHeight > height) cellHeight = height;
    return cellWidth != 1 || cellHeight != 1;
}

// Calls band (first row, rows) -> ResultCode for each band of cells, top to bottom, with
// the progress calls of the mosaic kernels.
template <typename Band>
ResultCode ForEachBand(std::int32_t height, std::int32_t cellHeight, ProgressFunction progress, void* meter,
                       Band band) {
    if (!progress(1, static_cast<std::uint32_t>(height), meter)) return Cancelled;
    for (std::int64_t y = 0; y < height; y += cellHeight) {
        const std::int32_t rows = static_cast<std::int32_t>(height - y < cellHeight ? height - y : cellHeight);
        const ResultCode result = band(static_cast<std::int32_t>(y), rows);
        if (result != kOk) return result;
        if (!progress(2, static_cast<std::uint32_t>(y), meter)) return Cancelled;
    }
    progress(3, static_cast<std::uint32_t>(height), meter);
    return kOk;
}

template <typename Byte>
inline Byte* RowAt(Byte* pixels, std::int32_t stride, std::int64_t y) {
    return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
}

// The band's first row (rowBytes bytes) copied to its other rows.
inline void CopyDown(std::uint8_t* first, std::int32_t stride, std::int32_t rows, std::size_t rowBytes) {
    for (std::int32_t i = 1; i < rows; ++i) std::memcpy(RowAt(first, stride, i), first, rowBytes);
}

// (sum + n / 2) / n rounded down, for the sums of n bytes: while n is at
// most 2^22 the sums fit in 32 bits and the quotient is a magic
// multiplication (the numerator is below 2^(8 + l), l = ceil(log2 n), and
// m = floor(2^(8 + 2l) / n) + 1 < 2^31 gives it exactly); beyond, a 64-bit
// division.
class RoundedMean {
public:
    explicit RoundedMean(std::uint64_t n) : n_(n) {
        std::uint32_t l = 0;
        while ((std::uint64_t{1} << l) < n) ++l;
        small_ = n <= (std::uint64_t{1} << 22);
        magic_ = small_ ? static_cast<std::uint32_t>((std::uint64_t{1} << (8 + 2 * l)) / n + 1) : 0;
        shift_ = 8 + 2 * l;
        half_ = static_cast<std::uint32_t>(n / 2);
    }
    // Sums of such cells fit in 32 bits.
    bool Small() const { return small_; }
    std::uint8_t operator()(std::uint32_t sum) const {
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(sum + half_) * magic_) >> shift_);
    }
    std::uint8_t operator()(std::uint64_t sum) const {
        if (small_) return (*this)(static_cast<std::uint32_t>(sum));
        return static_cast<std::uint8_t>((sum + n_ / 2) / n_);
    }

private:
    std::uint64_t n_;
    std::uint32_t magic_, shift_, half_;
    bool small_;
};

// The sums, byte by byte, of a band's rows: in 16 bits (SSE2) for a band of
// up to 257 rows, which cannot overflow them; taller bands add their rows in
// runs of 257 into 64-bit sums.
class ColumnSums {
public:
    // For bands of up to maxRows rows of rowBytes bytes.
    ColumnSums(std::size_t rowBytes, std::int32_t maxRows) : rowBytes_(rowBytes) {
        short_ = static_cast<std::uint16_t*>(MemAlloc(rowBytes * sizeof(std::uint16_t)));
        if (maxRows > kShortRows) long_ = static_cast<std::uint64_t*>(MemAlloc(rowBytes * sizeof(std::uint64_t)));
        ready_ = short_ && (maxRows <= kShortRows || long_);
    }
    ~ColumnSums() {
        MemFree(short_);
        MemFree(long_);
    }
    ColumnSums(const ColumnSums&) = delete;
    ColumnSums& operator=(const ColumnSums&) = delete;
    bool Ready() const { return ready_; }

    // Sums `rows` rows (at most maxRows) from `first`, then calls
    // use (sums) with the sums as an array of 16-bit or 64-bit values.
    template <typename Use>
    void Sum(const std::uint8_t* first, std::int32_t stride, std::int32_t rows, Use use) {
        if (rows <= kShortRows) {
            AddShort(first, stride, rows);
            use(static_cast<const std::uint16_t*>(short_));
            return;
        }
        std::memset(long_, 0, rowBytes_ * sizeof(std::uint64_t));
        for (std::int32_t done = 0; done < rows; done += kShortRows) {
            const std::int32_t run = rows - done < kShortRows ? rows - done : kShortRows;
            AddShort(RowAt(first, stride, done), stride, run);
            for (std::size_t i = 0; i < rowBytes_; ++i) long_[i] += short_[i];
        }
        use(static_cast<const std::uint64_t*>(long_));
    }

private:
    static constexpr std::int32_t kShortRows = 257;  // 257 x 255 = 65535

    void AddShort(const std::uint8_t* first, std::int32_t stride, std::int32_t rows) {
        std::memset(short_, 0, rowBytes_ * sizeof(std::uint16_t));
        const __m128i zero = _mm_setzero_si128();
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::uint8_t* row = RowAt(first, stride, r);
            std::size_t i = 0;
            for (; i + 16 <= rowBytes_; i += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
                __m128i* sums = reinterpret_cast<__m128i*>(short_ + i);
                _mm_storeu_si128(sums, _mm_add_epi16(_mm_loadu_si128(sums), _mm_unpacklo_epi8(bytes, zero)));
                _mm_storeu_si128(sums + 1, _mm_add_epi16(_mm_loadu_si128(sums + 1), _mm_unpackhi_epi8(bytes, zero)));
            }
            for (; i < rowBytes_; ++i) short_[i] = static_cast<std::uint16_t>(short_[i] + row[i]);
        }
    }

    std::size_t rowBytes_;
    std::uint16_t* short_ = nullptr;
    std::uint64_t* long_ = nullptr;
    bool ready_ = false;
};

// Sampling of pixels of `Bytes` bytes (1 or 3), in place, band by band.
template <int Bytes>
ResultCode SampleCells(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                       std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter) {
    if (!CutCells(width, height, cellWidth, cellHeight)) return kOk;
    const std::int64_t offsetX = (static_cast<std::int64_t>(cellWidth) + 1) / 2;
    const std::int64_t offsetY = (static_cast<std::int64_t>(cellHeight) + 1) / 2;
    return ForEachBand(height, cellHeight, progress, meter, [&](std::int32_t y, std::int32_t rows) {
        const std::int64_t sampleY = y + offsetY < height ? y + offsetY : height - 1;
        const std::uint8_t* sampleRow = RowAt(pixels, stride, sampleY);
        std::uint8_t* out = RowAt(pixels, stride, y);
        // Left to right: a cell's sample lies at or after its first pixel,
        // so it is read before anything overwrites it, even in the same row.
        for (std::int64_t x = 0; x < width; x += cellWidth) {
            const std::int64_t n = width - x < cellWidth ? width - x : cellWidth;
            const std::int64_t sampleX = x + offsetX < width ? x + offsetX : width - 1;
            std::uint8_t colour[Bytes];
            for (int c = 0; c < Bytes; ++c) colour[c] = sampleRow[sampleX * Bytes + c];
            std::uint8_t* cell = out + x * Bytes;
            for (std::int64_t i = 0; i < n; ++i)
                for (int c = 0; c < Bytes; ++c) cell[i * Bytes + c] = colour[c];
        }
        CopyDown(out, stride, rows, static_cast<std::size_t>(width) * Bytes);
        return kOk;
    });
}

// One cell's channel sums over n columns of band sums, in Sum (32 or 64
// bits), and its colour painted over the cell's n pixels of the first row.
template <int Bytes, typename Sum, typename Column>
inline void PaintMean(const Column* columns, std::uint8_t* out, std::int32_t n, const RoundedMean& mean) {
    Sum sums[Bytes] = {};
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < Bytes; ++c) sums[c] += columns[i * Bytes + c];
    std::uint8_t colour[Bytes];
    for (int c = 0; c < Bytes; ++c) colour[c] = mean(sums[c]);
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < Bytes; ++c) out[i * Bytes + c] = colour[c];
}

// Averaging of pixels of `Bytes` bytes, in place, band by band.
template <int Bytes>
ResultCode AverageCells(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                        std::int32_t cellWidth, std::int32_t cellHeight, ProgressFunction progress, void* meter) {
    if (!CutCells(width, height, cellWidth, cellHeight)) return kOk;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * Bytes;
    ColumnSums sums(rowBytes, cellHeight);
    if (!sums.Ready()) return OutOfMemory;
    const std::int32_t fullCells = width / cellWidth, lastWidth = width % cellWidth;
    return ForEachBand(height, cellHeight, progress, meter, [&](std::int32_t y, std::int32_t rows) {
        std::uint8_t* out = RowAt(pixels, stride, y);
        const RoundedMean full(static_cast<std::uint64_t>(cellWidth) * static_cast<std::uint64_t>(rows));
        const RoundedMean last(static_cast<std::uint64_t>(lastWidth ? lastWidth : 1) *
                               static_cast<std::uint64_t>(rows));
        sums.Sum(out, stride, rows, [&](const auto* columns) {
            const std::size_t cellBytes = static_cast<std::size_t>(cellWidth) * Bytes;
            for (std::int32_t cell = 0; cell < fullCells; ++cell) {
                const std::size_t at = static_cast<std::size_t>(cell) * cellBytes;
                if (full.Small())
                    PaintMean<Bytes, std::uint32_t>(columns + at, out + at, cellWidth, full);
                else
                    PaintMean<Bytes, std::uint64_t>(columns + at, out + at, cellWidth, full);
            }
            if (lastWidth) {
                const std::size_t at = static_cast<std::size_t>(fullCells) * cellBytes;
                PaintMean<Bytes, std::uint64_t>(columns + at, out + at, lastWidth, last);
            }
        });
        CopyDown(out, stride, rows, rowBytes);
        return kOk;
    });
}

}  // namespace tvx::mosaic
