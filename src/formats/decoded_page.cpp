/*
 * Creates an empty page in the shape a plug-in reported, and after decoding brings the pixels into
 * the library's own channel and row order. Flips go through the geometry kernels when their header
 * is in the build, and otherwise through a row-by-row fallback that changes the page in place.
 */
#include "formats/decoded_page.h"

#include "frame/progress_meter.h"
#include "model/page.h"

#if __has_include("geometry/geometry_kernels.h")
#include "geometry/geometry_kernels.h"
#define TVX_HAVE_FLIP_KERNELS 1
#else
#include <cstring>
#endif

namespace tvx {

Page* NewPageFromInfo(const PageInfo& info, ResultCode* failure) {
    // The one test covers every unknown format, since the accepted values run up to kRgb24.
    if (info.pixelFormat > static_cast<std::uint32_t>(kRgb24)) {
        *failure = PixelFormatUnsupported;
        return nullptr;
    }
    Page* page = new Page;
    if (!page) {
        *failure = OutOfMemory;
        return nullptr;
    }
    page->SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                   static_cast<std::int32_t>(info.height));
    *failure = kOk;
    return page;
}

#ifndef TVX_HAVE_FLIP_KERNELS
// Until the flip kernels join the build, the two flips reading needs, done
// row by row through a scratch row.
namespace {
constexpr std::int32_t kFlipMirror = 0;
constexpr std::int32_t kFlipUpsideDown = 1;

ResultCode FlipForReading(Page& page, std::int32_t kind) {
    // A page without pixels or rows counts as flipped, not as a failure.
    if (!page.bits || page.Height() <= 0 || page.stride <= 0) return kOk;
    const auto stride = static_cast<std::size_t>(page.stride);
    auto* scratch = static_cast<std::uint8_t*>(MemAlloc(stride));
    // Nothing has been moved yet, so the page is still whole here.
    if (!scratch) return OutOfMemory;
    const std::int32_t height = page.Height();
    const std::int32_t width = page.Width();
    if (kind == kFlipUpsideDown) {
        // The indices meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2
        // stays.
        for (std::int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::memcpy(scratch, page.Row(top), stride);
            std::memcpy(page.Row(top), page.Row(bottom), stride);
            std::memcpy(page.Row(bottom), scratch, stride);
        }
    } else {
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = page.Row(y);
            // Pixels are read from the copy, because the row's right half is needed after it has
            // been overwritten.
            std::memcpy(scratch, row, stride);
            for (std::int32_t x = 0; x < width; ++x) {
                const std::int32_t from = width - 1 - x;
                if (page.format == kMono1) {
                    // The leftmost pixel is the highest bit. At width 10, x = 0 takes pixel 9:
                    // byte 1, shifted right by 6.
                    const int bit = (scratch[from >> 3] >> (7 - (from & 7))) & 1;
                    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
                    // The target bit still holds the old pixel, so it must be cleared as well as
                    // set; padding bits past the width are kept.
                    row[x >> 3] = static_cast<std::uint8_t>(bit ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
                } else if (page.format == kRgb24) {
                    std::memcpy(row + 3 * x, scratch + 3 * from, 3);
                } else {
                    row[x] = scratch[from];
                }
            }
        }
    }
    MemFree(scratch);
    return kOk;
}
}  // namespace
#endif

static void FlipDecodedPage(Page& page, std::int32_t kind) {
    ProgressMeter quiet;
    quiet.Start(nullptr, 1);
#ifdef TVX_HAVE_FLIP_KERNELS
    // The kinds of one format lie side by side, so format f with kind k is entry 2f + k.
    FlipKernels[page.format * 2 + kind](page, &StageCallback, &quiet);
#else
    FlipForReading(page, kind);
#endif
    quiet.Finish(true);
}

// Channels are reordered even before the pixel test. With both row flags set the two flips add up
// to a half turn.
void FixDecodedPage(Page& page, std::uint32_t flags) {
    ReorderChannels(page, static_cast<std::int32_t>(flags & kChannelOrderMask));
    if (!page.HasPixels()) return;
    if (flags & kFlipRows) FlipDecodedPage(page, kFlipUpsideDown);
    if (flags & kMirrorRows) FlipDecodedPage(page, kFlipMirror);
}

}  // namespace tvx
