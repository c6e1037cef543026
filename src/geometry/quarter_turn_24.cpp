// Quarter turns of Rgb24 pages, each 3-byte pixel moved as a unit.
//
// Anticlockwise: destination (c, r) = source (W - 1 - r, c).
// Clockwise:     destination (c, r) = source (r, H - 1 - c).
//
// The picture is walked in tiles of 64 x 64 pixels so that the source rows
// and destination rows a tile touches stay cached. A pixel moves as one
// 32-bit load and store; the store's fourth byte lands on the next pixel of
// the destination row, which is written right after it, so only the last
// pixel of each row is stored as three bytes. The loads may read the byte
// after a pixel, which is always inside the buffer (the next pixel, fill
// byte, next row, or the 4 bytes of slack after the last row).
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"
#include "geometry/sse2_bytes.h"

namespace tvx {

namespace {

constexpr std::int32_t kBandRows = 64;    // destination rows per band
constexpr std::int32_t kTileColumns = 64;  // destination columns per tile

template <bool Clockwise>
void TurnBand24(const Page& source, Page& destination, std::int32_t r0, std::int32_t r1) {
    const std::int32_t width = source.Width(), height = source.Height();
    const std::int32_t srcStride = source.stride;
    // Destination column c reads source row c (anticlockwise) or H - 1 - c
    // (clockwise): one stride step per column, down or up.
    const std::int32_t step = Clockwise ? -srcStride : srcStride;
    for (std::int32_t c0 = 0; c0 < height; c0 += kTileColumns) {
        const std::int32_t c1 = height - c0 < kTileColumns ? height : c0 + kTileColumns;
        // The last destination column is written with three bytes so that no
        // row writes into its fill bytes or the next row.
        const std::int32_t wordEnd = c1 == height ? c1 - 1 : c1;
        for (std::int32_t r = r0; r < r1; ++r) {
            const std::int32_t x = Clockwise ? r : width - 1 - r;
            const std::int32_t y = Clockwise ? height - 1 - c0 : c0;
            const std::uint8_t* s = source.Row(y) + 3 * x;
            std::uint8_t* d = destination.Row(r) + 3 * c0;
            for (std::int32_t c = c0; c < wordEnd; ++c) {
                sse2::Store32(d, sse2::Load32(s));
                d += 3;
                s += step;
            }
            if (wordEnd < c1) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
}

template <bool Clockwise>
ResultCode QuarterTurn24(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    const std::int32_t width = source.Width(), height = source.Height();
    ResultCode result = PrepareDestination(source, destination, height, width);
    if (result != kOk) return result;
    if (!progress(1, static_cast<std::uint32_t>(width), context)) {
        ClearPage(destination);
        return Cancelled;
    }
    for (std::int32_t r0 = 0; r0 < width; r0 += kBandRows) {
        const std::int32_t r1 = width - r0 < kBandRows ? width : r0 + kBandRows;
        TurnBand24<Clockwise>(source, destination, r0, r1);
        for (std::int32_t r = r0; r < r1; ++r) {
            if (!progress(2, static_cast<std::uint32_t>(r + 1), context)) {
                ClearPage(destination);
                return Cancelled;
            }
        }
    }
    progress(3, static_cast<std::uint32_t>(width), context);
    return kOk;
}

}  // namespace

ResultCode QuarterTurnAnticlockwise24(const Page& source, Page& destination, ProgressFunction progress,
                                      void* context) {
    return QuarterTurn24<false>(source, destination, progress, context);
}

ResultCode QuarterTurnClockwise24(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    return QuarterTurn24<true>(source, destination, progress, context);
}

}  // namespace tvx
