// Gray8 -> Palette8: the greys that occur become the palette in ascending
// order, and each pixel the number of its grey.
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

// Builds the palette from the greys the page really uses: one scan of the rows marks them, a loop
// over the marks numbers them, and a second pass over the rows replaces each pixel by its number.
// One array holds first the marks, then the numbers.
ResultCode ConvertGray8ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    const std::uint32_t total = 2 * height;
    if (!Started(destination, progress, meter, total)) return Cancelled;
    ResultCode result = BeginDestination(destination, source, kPalette8);
    if (result != kOk) return result;
    if ((result = AllocateDestination(destination)) != kOk) return result;

    const std::int32_t width = source.Width();
    std::uint8_t number[256] = {};
    if (!ScanRowsOrClear(source, destination, progress, meter, [&](const std::uint8_t* in) {
            for (std::int32_t x = 0; x < width; ++x) number[in[x]] = 1;
        }))
        return Cancelled;
    std::uint32_t count = 0;
    // Going upwards, each mark can be overwritten by its number, as no grey is visited twice: with
    // greys 10 and 200, number[10] becomes 0 and number[200] becomes 1. At most 256 greys occur,
    // so the highest number, 255, fits a byte.
    for (int g = 0; g < 256; ++g) {
        if (!number[g]) continue;
        const auto level = static_cast<std::uint8_t>(g);
        destination.colours[count] = ColourEntry{level, level, level, 0};
        number[g] = static_cast<std::uint8_t>(count++);
    }
    destination.header.clrUsed = count;

    return ConvertRowsKeepingDone(source, destination, progress, meter, height, total,
                                  [&](const std::uint8_t* in, std::uint8_t* out) {
                                      for (std::int32_t x = 0; x < width; ++x) out[x] = number[in[x]];
                                  });
}

}  // namespace tvx
