// Palette8 -> Mono1: only for pages with at most two colours in use (counted
// by the header, not by the indices that occur). Each pixel keeps its index's
// lowest bit; the colour table and the count stay as they were.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertPalette8ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    if (source.header.clrUsed > 2) return InvalidArgument;
    ResultCode result = BeginDestination(destination, source, kMono1);
    if (result != kOk) return result;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      WriteMono1Row(out, width, [in](std::int32_t x) -> std::uint32_t {
                                          return in[x] & 1u;
                                      });
                                  });
}

}  // namespace tvx
