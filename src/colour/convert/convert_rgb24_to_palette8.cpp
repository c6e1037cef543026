// Rgb24 -> Palette8: only for pages with at most 256 colours. The colours
// that occur become the palette in ascending grey level.
#include "colour/colour_index_map.h"
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

// Collects the page's distinct colours in a leased map, sorts them by grey level, writes them out
// as the colour table and then looks up each pixel's index in the same map. The new page is begun
// only once the colours are known to fit.
ResultCode ConvertRgb24ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    const std::uint32_t total = 2 * height;
    ColorIndexMapLease lease;
    ColorIndexMap* map = lease.Map();
    if (!map) {
        ClearPage(destination);
        return OutOfMemory;
    }
    map->Reset(ColorIndexMap::kCapacity);
    if (!Started(destination, progress, meter, total)) return Cancelled;

    // Counting pass.
    const std::int32_t width = source.Width();
    for (std::int32_t y = 0; y < source.Height(); ++y) {
        const std::uint8_t* p = source.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3)
            if (map->Add(ColourWordOf(p)) == ColorIndexMap::kCapacity) return InvalidArgument;  // a 257th colour
        // Reports the first half of the total: 100 rows give 1 to 100 of 200, and the conversion
        // pass carries on from 100.
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, meter)) {
            ClearPage(destination);
            return Cancelled;
        }
    }
    // Sorted before either use of the map, so that the table's order and the indices from IndexOf
    // agree.
    map->SortByGray();

    ResultCode result = BeginDestination(destination, source, kPalette8);
    if (result != kOk) return result;
    TableFromColourWords(destination, *map);
    if ((result = AllocateDestination(destination)) != kOk) return result;

    if (!ConvertRowsOrClear(source, destination, progress, meter, height,
                            [&](const std::uint8_t* p, std::uint8_t* out) {
                                // The counting pass has added every colour met here, and with at
                                // most 256 of them the index fits a byte.
                                for (std::int32_t x = 0; x < width; ++x, p += 3)
                                    out[x] = static_cast<std::uint8_t>(map->IndexOf(ColourWordOf(p)));
                            }))
        return Cancelled;
    progress(3, total, meter);
    return kOk;
}

}  // namespace tvx
