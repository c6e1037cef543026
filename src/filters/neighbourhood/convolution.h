// Convolution of a page with a square integer matrix.
//
// Every byte (channel) of the result is
//   clamp(trunc(sum / divisor) + bias, 0, 255),  sum = sum of w(r, c) x source(x + c - half, y + r - half)
// over the matrix, half = (N - 1) / 2, with coordinates outside the page
// clamped to the nearest edge pixel. Sum, division and bias are exact (64
// bits); the interior, where no clamping is needed, runs through prepared
// byte offsets (in SSE2 where the sums fit in 32 bits), the thin border
// with clamped coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/page.h"

namespace tvx {

// One non-zero weight: its row and column relative to the anchor, and its
// byte offset in the source rows (set by SetStride).
struct MatrixWeight {
    std::int32_t weight;
    std::int32_t row;
    std::int32_t column;
    std::ptrdiff_t offset;
};

// The non-zero weights of a matrix, gathered column by column, with the
// margins of the page they need around a pixel.
class ConvolutionMatrix {
public:
    ConvolutionMatrix() = default;
    ~ConvolutionMatrix();
    ConvolutionMatrix(const ConvolutionMatrix&) = delete;
    ConvolutionMatrix& operator=(const ConvolutionMatrix&) = delete;

    // InvalidArgument for a matrix without a non-zero weight (size 0
    // included) or one whose sums could leave 64 bits; OutOfMemory when the
    // list cannot be had. `weights` holds size x size values, row by row.
    ResultCode Prepare(std::int32_t size, const std::int32_t* weights);
    // The byte offsets for rows `stride` bytes apart, 3 bytes a pixel.
    void SetStride(std::int32_t stride);

    const MatrixWeight* begin() const { return weights_; }
    const MatrixWeight* end() const { return weights_ + count_; }
    std::size_t Count() const { return count_; }
    // The sum of |weight|: every sum lies within +-(this x 255).
    std::uint64_t AbsoluteSum() const { return absoluteSum_; }

    // Rows above and below, columns left and right of a pixel that the
    // matrix reads (never negative, so a one-sided matrix needs none on the
    // other side).
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;

private:
    MatrixWeight* weights_ = nullptr;
    std::size_t count_ = 0;
    std::uint64_t absoluteSum_ = 0;
};

// A size whose size x size weights can exist in the address space.
bool MatrixSizeFits(std::int32_t size);

// The result of one sum: trunc(sum / divisor) + bias clamped to 0..255.
inline std::uint8_t ConvolutionValue(std::int64_t sum, std::int32_t divisor, std::int32_t bias) {
    std::int64_t value = divisor == 1 ? sum : sum / divisor;
    value += bias;
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The interior rows of an Rgb24 page: for each row y in [first, last), the
// bytes of columns [matrix.left, width - matrix.right) of the destination.
// The matrix offsets must be set for the source's stride, and the columns
// and rows must leave the margins inside the page.
class ConvolutionInterior {
public:
    ConvolutionInterior(const Page& source, Page& destination, const ConvolutionMatrix& matrix, std::int32_t divisor,
                        std::int32_t bias);
    ~ConvolutionInterior();
    ConvolutionInterior(const ConvolutionInterior&) = delete;
    ConvolutionInterior& operator=(const ConvolutionInterior&) = delete;
    // OutOfMemory when the SSE2 tables cannot be had.
    ResultCode Ready() const { return ready_; }
    void Row(std::int32_t y) const;

private:
    void RowScalar(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin, std::size_t end) const;
    void RowSse2(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin, std::size_t end) const;
    void RowSse2Short(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin, std::size_t end) const;

    const Page& source_;
    Page& destination_;
    const ConvolutionMatrix& matrix_;
    std::int32_t divisor_, bias_;
    std::size_t begin_ = 0, end_ = 0;  // bytes of the interior columns in a row
    // Plain: 64-bit sums. Wide: SSE2 with 32-bit sums. Short: SSE2 with
    // 16-bit sums, for matrices whose |weights| add up to at most 128.
    enum class Form { Plain, Wide, Short } form_ = Form::Plain;
    // The SSE2 forms: the weights in pairs (Wide: each pair's offsets and its
    // two 16-bit weights; Short: one weight a pair, both offsets its own).
    struct Pair {
        std::ptrdiff_t first, second;
        std::int32_t weights;  // first in the low 16 bits, second in the high
    };
    Pair* pairs_ = nullptr;
    std::size_t pairCount_ = 0;
    ResultCode ready_ = kOk;
};

// Convolves an Rgb24 source (or a temporary Rgb24 copy of another format,
// as the first of two equal stages) into the destination, which becomes a
// complete Rgb24 page with the source's attributes. The source never
// changes. Progress: (1, H + 3), (2, k) after interior row k, (2, H + 1)
// after the top border, (2, H + 2) after the side columns, (3, H + 3) after
// the bottom border, H being the number of interior rows (0 when the page
// is narrower or shorter than the matrix's reach: all of it is border). A
// refusal at any of these, a failed conversion or allocation clears the
// destination.
ResultCode ConvolvePage(const Page& source, Page& destination, std::int32_t size, const std::int32_t* weights,
                        std::int32_t divisor, std::int32_t bias, ProgressFunction progress, void* meter);

}  // namespace tvx
