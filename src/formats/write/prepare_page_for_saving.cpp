#include "formats/write/prepare_page_for_saving.h"

#include "colour/convert/convert_page.h"
#include "colour/gray_level.h"
#include "colour/reduce/reduce_page_colors.h"
#include "frame/progress_meter.h"

namespace tvx {

namespace {

// Every colour-table entry in use has equal blue, green and red.
bool HasGreyTable(const Page& page) {
    const std::uint32_t used = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
    for (std::uint32_t i = 0; i < used; ++i) {
        const ColourEntry& c = page.colours[i];
        if (c.blue != c.green || c.green != c.red) return false;
    }
    return true;
}

// Every pixel of an Rgb24 page becomes its grey level in all three bytes.
void GreyPixels(Page& page) {
    const std::int32_t width = page.Width();
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        std::uint8_t* p = page.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const std::uint8_t g = GrayLevel(p[2], p[1], p[0]);
            p[0] = p[1] = p[2] = g;
        }
    }
}

// The colour count a reduction can produce: 2 to 256, and 2 for Mono1.
std::int32_t ReductionCount(std::int32_t pixelFormat, std::uint32_t colourCount) {
    if (pixelFormat == kMono1) return 2;
    if (colourCount == 0 || colourCount > 256) return 256;
    return colourCount < 2 ? 2 : static_cast<std::int32_t>(colourCount);
}

}  // namespace

ResultCode PreparePageForSaving(const Page& source, Page& destination, std::int32_t pixelFormat,
                                std::uint32_t colourCount, std::int32_t dither, std::int32_t gray,
                                ProgressFunction progress, void* meter) {
    if (pixelFormat < kMono1 || pixelFormat > kRgb24 || !source.HasPixels()) return Failed;
    // Five stages of a meter of its own, which reports to the caller's meter
    // as one stage of it.
    ProgressMeter stages(progress, meter);
    auto end = [&stages](ResultCode result) {
        stages.Finish(!IsFailure(result));
        return result;
    };
    if (!stages.Start(nullptr, 5)) return end(Cancelled);
    if (pixelFormat == kGray8) gray = 1;

    // Shortcuts: one conversion or a plain copy.
    if (gray && colourCount == 256 && (pixelFormat == kGray8 || pixelFormat == kPalette8))
        return end(ConvertPage(source, destination, kGray8, &StageCallback, &stages));
    if (gray && colourCount == 2 && pixelFormat == kMono1 && source.format == kMono1 && HasGreyTable(source))
        return end(DuplicatePage(source, destination, &StageCallback, &stages));
    if (!gray && pixelFormat == kRgb24) return end(ConvertPage(source, destination, kRgb24, &StageCallback, &stages));
    if (!gray && pixelFormat == source.format && colourCount >= source.header.clrUsed)
        return end(DuplicatePage(source, destination, &StageCallback, &stages));

    // The general path: 24-bit colour, grey when asked (for 24-bit output
    // too), then the reduction to the colours the format can hold. A 24-bit
    // page that needs no grey levels is reduced as it is, without a copy.
    const bool greyPixels = gray && (colourCount > 2 || pixelFormat == kRgb24);
    const Page* colour = &source;
    if (!stages.Advance(1)) return end(Cancelled);
    if (source.format != kRgb24 || greyPixels) {
        const ResultCode converted = ConvertPage(source, destination, kRgb24, &StageCallback, &stages);
        if (converted != kOk) return end(converted);
        colour = &destination;
    }
    if (!stages.Advance(2)) return end(Cancelled);
    if (greyPixels) GreyPixels(destination);
    if (!stages.Advance(3)) return end(Cancelled);
    if (pixelFormat == kRgb24) return end(kOk);

    // The octree reduction into a page of its own (black and white for a
    // grey 1-bit page), then 1 bit per pixel for Mono1.
    Page* reduced = new Page;
    if (!reduced) return end(OutOfMemory);
    ResultCode result = ReducePageColors(*colour, *reduced, ReductionCount(pixelFormat, colourCount), dither, gray, 1,
                                         &StageCallback, &stages);
    if (result == kOk && !stages.Advance(4)) result = Cancelled;
    if (result == kOk) {
        if (pixelFormat == kMono1)
            result = ConvertPage(*reduced, destination, kMono1, &StageCallback, &stages);
        else
            SwapPages(destination, *reduced);
    }
    delete reduced;
    if (result == kOk && !stages.Advance(5)) result = Cancelled;
    return end(result);
}

}  // namespace tvx
