// Gray8 -> Mono1: only for pages that use at most two greys. The darker grey
// becomes colour entry 0 and clear bits, the lighter one entry 1 and set bits.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertGray8ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    const std::uint32_t total = 2 * height;
    if (!Started(destination, progress, meter, total)) return Cancelled;
    const std::int32_t width = source.Width();

    // Counting pass: which greys occur. A table of 256 marks holds every grey
    // a page can have, so this pass needs no colour map.
    std::uint8_t seen[256] = {};
    if (!ScanRowsOrClear(source, destination, progress, meter, [&](const std::uint8_t* in) {
            for (std::int32_t x = 0; x < width; ++x) seen[in[x]] = 1;
        }))
        return Cancelled;
    std::uint8_t greys[2] = {0, 0};
    std::uint32_t found = 0;
    for (int g = 0; g < 256; ++g) {
        if (!seen[g]) continue;
        if (found == 2) return InvalidArgument;
        greys[found++] = static_cast<std::uint8_t>(g);  // ascending: the darker first
    }

    ResultCode result = BeginDestination(destination, source, kMono1);
    if (result != kOk) return result;
    destination.header.clrUsed = found;
    for (std::uint32_t i = 0; i < found; ++i) destination.colours[i] = ColourEntry{greys[i], greys[i], greys[i], 0};
    if ((result = AllocateDestination(destination)) != kOk) return result;

    if (found < 2) {
        // One grey: every bit stays 0.
        const bool cancelled = !progress(2, total, meter);
        progress(3, total, meter);
        return cancelled ? Cancelled : kOk;
    }
    const std::uint8_t lighter = greys[1];
    return ConvertRowsKeepingDone(source, destination, progress, meter, height, total,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      WriteMono1Row(out, width, [in, lighter](std::int32_t x) -> std::uint32_t {
                                          return in[x] == lighter;
                                      });
                                  });
}

}  // namespace tvx
