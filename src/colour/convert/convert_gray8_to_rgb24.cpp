// Gray8 -> Rgb24: grey g becomes (g, g, g); the source's colour table is not
// consulted.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertGray8ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kRgb24);
    if (result != kOk) return result;
    destination.header.clrUsed = 0;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [width](const std::uint8_t* in, std::uint8_t* out) {
                                      // One word per pixel, its fourth byte 0: see Palette8 -> Rgb24.
                                      for (std::int32_t x = 0; x < width; ++x, out += 3)
                                          StoreLe32(out, in[x] * 0x010101u);
                                  });
}

}  // namespace tvx
