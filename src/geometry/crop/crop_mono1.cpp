// Crop of Mono1 pages: the rectangle's rows shifted to start at bit 0, then
// the colours the rectangle does not use dropped, as two steps of a nested
// meter.
#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "frame/sse2_bytes.h"
#include "geometry/crop/crop_rows.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

// Mono1 rows: output pixel j of row i = source pixel x + j of row y + i,
// w pixels in B bytes per row; the bits beyond w come out 0. Each output
// row is source run S (the source bytes from byte x / 8 on) shifted left by
// s = x % 8; source byte B of the run is read only when the pixels reach
// into it. What depends only on the rectangle is worked out once.
void CropRowsMono1(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) {
    const std::int32_t bytes = (width + 7) / 8;
    const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
    const int shift = x % 8;
    if (shift == 0) {
        for (std::int32_t i = 0; i < height; ++i) {
            std::uint8_t* out = destination.Row(i);
            std::memcpy(out, source.Row(y + i) + x / 8, static_cast<std::size_t>(bytes));
            out[bytes - 1] &= lastMask;
        }
        return;
    }
    const bool reachesNext = (shift + width + 7) / 8 > bytes;
    // Output bytes k..k+15 need source bytes k..k+16, all below B - 1:
    // blocks at k = 0, 16, ... while k + 17 < B.
    const std::int32_t blockEnd = bytes > 17 ? (bytes - 2) / 16 * 16 : 0;
    const sse2::ByteJoin join(shift);
    for (std::int32_t i = 0; i < height; ++i) {
        const std::uint8_t* S = source.Row(y + i) + x / 8;
        std::uint8_t* out = destination.Row(i);
        std::int32_t k = 0;
        for (; k < blockEnd; k += 16) sse2::Store(out + k, join(sse2::Load(S + k), sse2::Load(S + k + 1)));
        for (; k < bytes - 1; ++k) out[k] = static_cast<std::uint8_t>((S[k] << shift) | (S[k + 1] >> (8 - shift)));
        std::uint8_t last = static_cast<std::uint8_t>(S[bytes - 1] << shift);
        if (reachesNext) last = static_cast<std::uint8_t>(last | (S[bytes] >> (8 - shift)));
        out[bytes - 1] = static_cast<std::uint8_t>(last & lastMask);
    }
}

}  // namespace

ResultCode CropMono1(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress,
                     void* context) {
    if (!InsideSource(source, area)) return InvalidArgument;
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    ResultCode result = PrepareDestination(source, destination, area.width, area.height);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    CropRowsMono1(source, destination, area.x, area.y, area.width, area.height);
    if (!steps.Advance(1)) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    result = CompactMono1Colors(destination, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
