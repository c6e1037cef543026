// Crop kernels: the rectangle (x, y, width, height), which must lie inside
// the source, is copied into the destination. Indexed pages then drop the
// colours the rectangle does not use.
#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"
#include "geometry/sse2_bytes.h"

namespace tvx {

namespace {

bool InsideSource(const Page& source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 &&
           static_cast<std::int64_t>(x) + width <= source.Width() &&
           static_cast<std::int64_t>(y) + height <= source.Height();
}

// Copies `bytes` bytes of each of `height` rows; the destination's fill
// bytes stay 0 from the allocation. Progress as the 8-bit and 24-bit crops
// report it; false when the host cancelled.
bool CopyRows(const Page& source, Page& destination, std::int32_t y, std::size_t offset, std::size_t bytes,
              ProgressFunction progress, void* context) {
    const std::int32_t height = destination.Height();
    for (std::int32_t i = 0; i < height; ++i) {
        std::memcpy(destination.Row(i), source.Row(y + i) + offset, bytes);
        if (!progress(2, static_cast<std::uint32_t>(i + 1), context)) return false;
    }
    return progress(3, static_cast<std::uint32_t>(height), context) != 0;
}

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

ResultCode Crop8(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, ProgressFunction progress, void* context) {
    if (!InsideSource(source, x, y, width, height)) return InvalidArgument;
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    const bool done = StageCallback(1, static_cast<std::uint32_t>(height), &steps) &&
                      CopyRows(source, destination, y, static_cast<std::size_t>(x), static_cast<std::size_t>(width),
                               &StageCallback, &steps) &&
                      steps.Advance(1);
    if (!done) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    result = CompactPaletteColors(destination, false, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

ResultCode Crop24(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, ProgressFunction progress, void* context) {
    if (!InsideSource(source, x, y, width, height)) return InvalidArgument;
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) return result;
    if (!CopyRows(source, destination, y, static_cast<std::size_t>(x) * 3, static_cast<std::size_t>(width) * 3,
                  progress, context)) {
        ClearPage(destination);
        return Cancelled;
    }
    return kOk;
}

ResultCode CropMono1(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, ProgressFunction progress, void* context) {
    if (!InsideSource(source, x, y, width, height)) return InvalidArgument;
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 2)) {
        steps.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    ResultCode result = PrepareDestination(source, destination, width, height);
    if (result != kOk) {
        steps.Finish(false);
        return result;
    }
    const int shift = x % 8;
    for (std::int32_t i = 0; i < height; ++i)
        CropRowMono1(source.Row(y + i) + x / 8, destination.Row(i), shift, width);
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
