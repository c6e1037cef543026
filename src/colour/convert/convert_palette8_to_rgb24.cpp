// Palette8 -> Rgb24: each index becomes the blue, green and red of its colour
// entry (any of the 256).
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertPalette8ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    // Each entry as the little-endian word blue | green << 8 | red << 16.
    std::uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        const ColourEntry& c = source.colours[i];
        colour[i] = c.blue | (static_cast<std::uint32_t>(c.green) << 8) | (static_cast<std::uint32_t>(c.red) << 16);
    }
    ResultCode result = BeginDestination(destination, source, kRgb24);
    if (result != kOk) return result;
    destination.header.clrUsed = 0;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      // One word per pixel: its fourth byte is 0 and is overwritten
                                      // by the next pixel, or lands in the row padding (which stays
                                      // 0), the next row's first byte (written later) or the slack
                                      // after the last row.
                                      for (std::int32_t x = 0; x < width; ++x, out += 3) StoreLe32(out, colour[in[x]]);
                                  });
}

}  // namespace tvx
