// The prepared form of a convolution matrix: its non-zero weights with their
// places, and the margins they need.
#include <cstdint>
#include <limits>

#include "filters/neighbourhood/convolution.h"
#include "frame/allocator.h"

namespace tvx {

// The product is formed in 64 bits, where even the largest int32_t size cannot wrap. With a 32-bit
// size_t, 32767 passes (4294705156 bytes) and 32768 fails, as it needs exactly 2^32.
bool MatrixSizeFits(std::int32_t size) {
    if (size < 1) return false;
    const std::uint64_t n = static_cast<std::uint32_t>(size);
    return n * n * sizeof(std::int32_t) <= std::numeric_limits<std::size_t>::max();
}

ConvolutionMatrix::~ConvolutionMatrix() { MemFree(weights_); }

ResultCode ConvolutionMatrix::Prepare(std::int32_t size, const std::int32_t* weights) {
    // Dropping the old list first lets a matrix be prepared again, and leaves it with no weights
    // if this call fails.
    MemFree(weights_);
    weights_ = nullptr;
    count_ = 0;
    absoluteSum_ = 0;
    if (size < 1 || !weights || !MatrixSizeFits(size)) return InvalidArgument;
    const std::size_t n = static_cast<std::size_t>(size);
    std::size_t count = 0;
    std::uint64_t absoluteSum = 0;
    for (std::size_t i = 0; i < n * n; ++i) {
        if (weights[i] == 0) continue;
        ++count;
        // The weight is widened before it is negated in unsigned arithmetic, so INT32_MIN adds
        // 2147483648 instead of overflowing.
        absoluteSum += weights[i] < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(weights[i]))
                                      : static_cast<std::uint64_t>(weights[i]);
    }
    // Every sum lies within +-(absoluteSum x 255): beyond 64 bits it could
    // not be computed exactly.
    if (count == 0 || absoluteSum > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 255)
        return InvalidArgument;
    weights_ = static_cast<MatrixWeight*>(MemAlloc(count * sizeof(MatrixWeight)));
    if (!weights_) return OutOfMemory;

    // An even size has its anchor before the centre: size 4 gives half 1, so rows and columns run
    // from -1 to 2.
    const std::int32_t half = (size - 1) / 2;
    std::int32_t rowMin = size, rowMax = -1, columnMin = size, columnMax = -1;
    for (std::int32_t c = 0; c < size; ++c) {
        for (std::int32_t r = 0; r < size; ++r) {
            const std::int32_t w = weights[static_cast<std::size_t>(r) * n + static_cast<std::size_t>(c)];
            if (w == 0) continue;
            weights_[count_++] = MatrixWeight{w, r - half, c - half, 0};
            if (r < rowMin) rowMin = r;
            if (r > rowMax) rowMax = r;
            if (c < columnMin) columnMin = c;
            if (c > columnMax) columnMax = c;
        }
    }
    absoluteSum_ = absoluteSum;
    // With size 3 and its only weight in row 2, half is 1: top becomes 0 rather than -1, and
    // bottom becomes 1.
    top = half - rowMin > 0 ? half - rowMin : 0;
    bottom = rowMax - half > 0 ? rowMax - half : 0;
    left = half - columnMin > 0 ? half - columnMin : 0;
    right = columnMax - half > 0 ? columnMax - half : 0;
    return kOk;
}

void ConvolutionMatrix::SetStride(std::int32_t stride) {
    // Offsets stay 0 until this runs, and must be set again for a page with another stride. Row 1,
    // column -1 with a stride of 300 gives 297, a multiple of 3 bytes across, so each channel
    // reads its own kind.
    for (std::size_t i = 0; i < count_; ++i)
        weights_[i].offset =
            static_cast<std::ptrdiff_t>(weights_[i].column) * 3 + static_cast<std::ptrdiff_t>(weights_[i].row) * stride;
}

}  // namespace tvx
