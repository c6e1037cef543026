// Mono1 -> Gray8: clear bits become the grey of colour entry 0, set bits the
// grey of entry 1 (grey 0 when only one colour is in use).
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertMono1ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    const std::uint8_t clear = GrayLevel(source.colours[0]);
    const std::uint8_t set = source.header.clrUsed > 1 ? GrayLevel(source.colours[1]) : 0;
    ResultCode result = BeginDestination(destination, source, kGray8);
    if (result != kOk) return result;
    MakeGreyTable(destination);
    if ((result = AllocateDestination(destination)) != kOk) return result;

    // Eight output bytes per source byte.
    std::uint8_t table[256][8];
    for (int byte = 0; byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit) table[byte][bit] = (byte >> (7 - bit)) & 1 ? set : clear;
    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      ExpandMono1Row<8>(in, out, width, table);
                                  });
}

}  // namespace tvx
