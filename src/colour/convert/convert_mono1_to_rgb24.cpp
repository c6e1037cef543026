// Mono1 -> Rgb24: each bit becomes the blue, green and red of colour entry 0
// or 1, whatever the count of colours in use says.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertMono1ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kRgb24);
    if (result != kOk) return result;
    destination.header.clrUsed = 0;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    // 24 output bytes (eight pixels) per source byte.
    std::uint8_t table[256][24];
    const ColourEntry entries[2] = {source.colours[0], source.colours[1]};
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            const ColourEntry& c = entries[(byte >> (7 - bit)) & 1];
            table[byte][3 * bit] = c.blue;
            table[byte][3 * bit + 1] = c.green;
            table[byte][3 * bit + 2] = c.red;
        }
    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      ExpandMono1Row<24>(in, out, width, table);
                                  });
}

}  // namespace tvx
