// Distinct byte values of a Gray8 or Palette8 page: a 256-entry presence
// table filled a row at a time; the scan ends once all 256 were seen.
#include <cstring>

#include "colour/query/colour_count_kernels.h"

namespace tvx {

namespace {

// The number of entries set in a table of 256 bytes that are each 0 or 1:
// 64 words summed lane by lane (each lane at most 64), then the four lanes.
std::uint32_t CountSeen(const std::uint8_t* seen) {
    std::uint32_t lanes = 0;
    for (int i = 0; i < 256; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, seen + i, 4);
        lanes += word;
    }
    const std::uint32_t pairs = (lanes & 0x00FF00FFu) + ((lanes >> 8) & 0x00FF00FFu);
    return (pairs & 0xFFFFu) + (pairs >> 16);
}

}  // namespace

ResultCode CountColours8(const Page& page, ProgressFunction progress, void* context) {
    const std::int32_t width = page.Width(), height = page.Height();
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    alignas(4) std::uint8_t seen[256] = {};
    std::uint32_t count = 0;
    for (std::int32_t y = 0; y < height && count < 256; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t x = 0; x < width; ++x) seen[row[x]] = 1;
        count = CountSeen(seen);
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, context)) return Cancelled;
    }
    progress(3, static_cast<std::uint32_t>(height), context);
    return static_cast<ResultCode>(count);
}

}  // namespace tvx
