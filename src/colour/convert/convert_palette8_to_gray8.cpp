// Palette8 -> Gray8: each index becomes the grey of its colour entry; indices
// at or above the count of colours in use become grey 0.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertPalette8ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    std::uint8_t grey[256];
    const std::uint32_t used = ColoursInUse(source);
    for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i < used ? GrayLevel(source.colours[i]) : 0;
    ResultCode result = BeginDestination(destination, source, kGray8);
    if (result != kOk) return result;
    MakeGreyTable(destination);
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    return ConvertRowsKeepingDone(source, destination, progress, meter, 0, height,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      for (std::int32_t x = 0; x < width; ++x) out[x] = grey[in[x]];
                                  });
}

}  // namespace tvx
