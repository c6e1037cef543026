// Mono1 -> Palette8: each bit becomes index 0 or 1; the colour table and the
// count of colours in use stay as they were.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertMono1ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kPalette8);
    if (result != kOk) return result;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    std::uint8_t table[256][8];
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit) table[byte][bit] = static_cast<std::uint8_t>((byte >> (7 - bit)) & 1);
    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      ExpandMono1Row<8>(in, out, width, table);
                                  });
}

}  // namespace tvx
