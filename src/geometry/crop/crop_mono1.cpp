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

// Mono1 row: output pixel j = source pixel s + j of run S (the source bytes
// from byte x / 8 on), w pixels in B bytes; the bits beyond w come out 0.
// Source byte B is read only when the pixels reach into it.
void CropRowMono1(const std::uint8_t* S, std::uint8_t* out, int shift, std::int32_t width) {
    const std::int32_t bytes = (width + 7) / 8;
    const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
    if (shift == 0) {
        std::memcpy(out, S, static_cast<std::size_t>(bytes));
    } else {
        const sse2::ByteJoin join(shift);
        std::int32_t k = 0;
        // Output bytes k..k+15 need source bytes k..k+16, all below B - 1.
        for (; k + 17 < bytes; k += 16) sse2::Store(out + k, join(sse2::Load(S + k), sse2::Load(S + k + 1)));
        for (; k < bytes - 1; ++k) out[k] = static_cast<std::uint8_t>((S[k] << shift) | (S[k + 1] >> (8 - shift)));
        std::uint8_t last = static_cast<std::uint8_t>(S[bytes - 1] << shift);
        if ((shift + width + 7) / 8 > bytes) last = static_cast<std::uint8_t>(last | (S[bytes] >> (8 - shift)));
        out[bytes - 1] = last;
    }
    out[bytes - 1] &= lastMask;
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
    const int shift = area.x % 8;
    for (std::int32_t i = 0; i < area.height; ++i)
        CropRowMono1(source.Row(area.y + i) + area.x / 8, destination.Row(i), shift, area.width);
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
