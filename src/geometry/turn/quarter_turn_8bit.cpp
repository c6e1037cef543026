// Quarter turns of 8-bit pages (Gray8 and Palette8 share them).
//
// Anticlockwise: destination (c, r) = source (W - 1 - r, c).
// Clockwise:     destination (c, r) = source (r, H - 1 - c).
//
// Destination rows are built in bands of source columns; inside a band the
// source is read 16 rows at a time and turned as 16 x 16 byte blocks in SSE2
// registers, so every source byte is read once and every destination row is
// written in runs of 16 bytes. Pixels at the right and bottom edges that do
// not fill a block are moved one by one.
#include "frame/sse2_bytes.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

// Destination rows per band. Each source row is read in runs of this many
// bytes, long enough for the memory system to stream them, while the
// destination lines being filled (one per destination row) stay in the
// second level cache.
constexpr std::int32_t kBandRows = 1024;

template <bool Clockwise>
class Turn8 {
public:
    Turn8(const Page& source, Page& destination)
        : src_(source.bits),
          dst_(destination.bits),
          srcStride_(source.stride),
          dstStride_(destination.stride),
          width_(source.Width()),
          height_(source.Height()) {}

    // Destination row that holds source column x, and destination column
    // that holds source row y.
    std::int32_t RowOf(std::int32_t x) const { return Clockwise ? x : width_ - 1 - x; }
    std::int32_t ColumnOf(std::int32_t y) const { return Clockwise ? height_ - 1 - y : y; }

    // Builds destination rows [r0, r1).
    void Band(std::int32_t r0, std::int32_t r1) const {
        const std::int32_t xa = Clockwise ? r0 : width_ - r1;
        const std::int32_t xb = Clockwise ? r1 : width_ - r0;
        const std::int32_t blockEnd = xa + (xb - xa) / 16 * 16;
        const std::int32_t rowsEnd = height_ / 16 * 16;
        for (std::int32_t y0 = 0; y0 < rowsEnd; y0 += 16) {
            for (std::int32_t x0 = xa; x0 < blockEnd; x0 += 16) Block(x0, y0);
            Pixels(blockEnd, xb, y0, y0 + 16);
        }
        Pixels(xa, xb, rowsEnd, height_);
    }

private:
    const std::uint8_t* SourceRow(std::int32_t y) const {
        return src_ + static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(srcStride_);
    }
    std::uint8_t* DestinationRow(std::int32_t r) const {
        return dst_ + static_cast<std::uint32_t>(r) * static_cast<std::uint32_t>(dstStride_);
    }

    // Source columns x0..x0+15 of rows y0..y0+15.
    void Block(std::int32_t x0, std::int32_t y0) const {
        __m128i v[16];
        // Clockwise, the destination column runs up the source: loading the
        // rows bottom first puts every turned row in destination order.
        for (int k = 0; k < 16; ++k) v[k] = sse2::Load(SourceRow(Clockwise ? y0 + 15 - k : y0 + k) + x0);
        sse2::Transpose16x16(v);
        const std::int32_t column = Clockwise ? height_ - 16 - y0 : y0;
        for (int k = 0; k < 16; ++k) sse2::Store(DestinationRow(RowOf(x0 + k)) + column, v[k]);
    }

    void Pixels(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) const {
        for (std::int32_t x = x0; x < x1; ++x) {
            std::uint8_t* row = DestinationRow(RowOf(x));
            for (std::int32_t y = y0; y < y1; ++y) row[ColumnOf(y)] = SourceRow(y)[x];
        }
    }

    const std::uint8_t* src_;
    std::uint8_t* dst_;
    std::int32_t srcStride_, dstStride_, width_, height_;
};

template <bool Clockwise>
ResultCode QuarterTurn8(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    // The turn reads the destination's buffer, which exists only once the
    // frame has prepared it.
    return TurnInBands(source, destination, kBandRows, progress, context,
                       [&](std::int32_t r0, std::int32_t r1) { Turn8<Clockwise>(source, destination).Band(r0, r1); });
}

}  // namespace

ResultCode QuarterTurnAnticlockwise8(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    return QuarterTurn8<false>(source, destination, progress, context);
}

ResultCode QuarterTurnClockwise8(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    return QuarterTurn8<true>(source, destination, progress, context);
}

}  // namespace tvx
