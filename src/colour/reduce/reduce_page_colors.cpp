/*
 * Gives the destination the source's attributes and an 8-bit pixel buffer, then has a quantiser
 * local to the call fill its indices and colour table. A failure from the attribute copy up to the
 * quantiser's run clears the destination. A refusal at the second progress stage returns Cancelled
 * with the finished reduction still in it, so the caller has to discard it.
 */
#include "colour/reduce/reduce_page_colors.h"

#include <cstring>

#include "colour/reduce/octree_quantizer.h"

namespace tvx {

ResultCode ReducePageColors(const Page& source, Page& destination, std::int32_t count, std::int32_t dither,
                            std::int32_t blackAndWhite, std::int32_t nearestSearch, ProgressFunction progress,
                            void* context) {
    if (count < 2 || count > 256) return InvalidArgument;
    if (&source == &destination || source.format != kRgb24 || !source.bits) return Failed;
    if (!progress(1, 1, context)) return Cancelled;

    OctreeQuantizer quantizer;
    quantizer.SetUp(count, dither != 0, blackAndWhite != 0, nearestSearch != 0);
    ResultCode result = CopyPageAttributes(destination, source);
    if (result == kOk) {
        destination.format = kPalette8;
        destination.header.bitCount = 8;
        result = AllocatePixels(destination);
    }
    if (result != kOk) {
        ClearPage(destination);
        return result;
    }
    // Entries past the ones in use hold nothing from the source.
    std::memset(destination.colours, 0, sizeof destination.colours);
    const std::uint32_t entries =
        quantizer.Run(source.bits, source.Width(), source.Height(), destination.bits, destination.colours, count);
    // With 0 entries no index was written, so the page has no usable content.
    if (entries == 0 || entries > 256) {
        ClearPage(destination);
        return Failed;
    }
    destination.header.clrUsed = entries;
    if (!progress(2, 1, context)) return Cancelled;
    // The reduction is complete by now, so this answer is ignored.
    progress(3, 1, context);
    return kOk;
}

}  // namespace tvx
