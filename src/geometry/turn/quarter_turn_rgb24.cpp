// Quarter turns of Rgb24 pages, each 3-byte pixel moved as a unit.
//
// Anticlockwise: destination (c, r) = source (W - 1 - r, c).
// Clockwise:     destination (c, r) = source (r, H - 1 - c).
//
// Destination rows are built in bands of source columns. Inside a band the
// source is read 8 rows at a time, each row in one forward run, and every
// destination row receives the 8 pixels of its column as 24 bytes: six
// 32-bit words composed from the 8 loads. A pixel load reads 4 bytes; the
// fourth is the next pixel, a fill byte, the next row, or the 4 bytes of
// slack after the last row, always inside the buffer. Columns left over at
// the end of a row are moved pixel by pixel.
#include <cstring>

#include "frame/sse2_bytes.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

// Destination rows per band: source runs of 1,536 bytes, and the 512
// destination lines being filled stay in the second level cache.
constexpr std::int32_t kBandRows = 512;
constexpr std::int32_t kGroup = 8;  // destination columns built together

template <bool Clockwise>
void TurnBand24(const Page& source, Page& destination, std::int32_t r0, std::int32_t r1) {
    const std::int32_t width = source.Width(), height = source.Height();
    const std::int32_t xa = Clockwise ? r0 : width - r1;
    const std::int32_t xb = Clockwise ? r1 : width - r0;
    // Destination column c reads source row c (anticlockwise) or H - 1 - c
    // (clockwise); destination rows follow the source columns up or down.
    const std::int32_t rowStep = Clockwise ? -source.stride : source.stride;
    const std::int32_t columnStep = Clockwise ? destination.stride : -destination.stride;
    std::uint8_t* const firstTarget = destination.Row(Clockwise ? xa : width - 1 - xa);
    const std::int32_t groupsEnd = height / kGroup * kGroup;
    for (std::int32_t c0 = 0; c0 < groupsEnd; c0 += kGroup) {
        const std::uint8_t* s = source.Row(Clockwise ? height - 1 - c0 : c0) + 3 * xa;
        std::uint8_t* d = firstTarget + 3 * c0;
        for (std::int32_t x = xa; x < xb; ++x) {
            for (int g = 0; g < kGroup; g += 4) {
                const std::uint32_t p0 = sse2::Load32(s + g * rowStep), p1 = sse2::Load32(s + (g + 1) * rowStep),
                                    p2 = sse2::Load32(s + (g + 2) * rowStep), p3 = sse2::Load32(s + (g + 3) * rowStep);
                sse2::Store32(d + 3 * g, (p0 & 0xFFFFFFu) | p1 << 24);
                sse2::Store32(d + 3 * g + 4, (p1 >> 8 & 0xFFFFu) | p2 << 16);
                sse2::Store32(d + 3 * g + 8, (p2 >> 16 & 0xFFu) | p3 << 8);
            }
            s += 3;
            d += columnStep;
        }
    }
    for (std::int32_t c = groupsEnd; c < height; ++c) {
        const std::uint8_t* s = source.Row(Clockwise ? height - 1 - c : c) + 3 * xa;
        std::uint8_t* d = firstTarget + 3 * c;
        for (std::int32_t x = xa; x < xb; ++x) {
            std::memcpy(d, s, 3);
            s += 3;
            d += columnStep;
        }
    }
}

template <bool Clockwise>
ResultCode QuarterTurn24(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    return TurnInBands(source, destination, kBandRows, progress, context, [&](std::int32_t r0, std::int32_t r1) {
        TurnBand24<Clockwise>(source, destination, r0, r1);
    });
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
