// Rgb24 -> Mono1: only for pages with at most two colours. The colours are
// ordered by grey level; pixels of the lighter one (index 1) get set bits.
#include "colour/colour_index_map.h"
#include "colour/convert/conversion_frame.h"
#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertRgb24ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter) {
    using namespace conversion;
    const auto height = static_cast<std::uint32_t>(source.Height());
    if (!Started(destination, progress, meter, height)) return Cancelled;
    ColorIndexMapLease lease;
    ColorIndexMap* map = lease.Map();
    if (!map) {
        ClearPage(destination);
        return OutOfMemory;
    }
    map->Reset(ColorIndexMap::kCapacity);

    // Counting pass, without progress. A third colour already decides the
    // outcome, so the pass stops there.
    const std::int32_t width = source.Width();
    for (std::int32_t y = 0; y < source.Height(); ++y) {
        const std::uint8_t* p = source.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3)
            if (map->Add(ColourWordOf(p)) == ColorIndexMap::kCapacity || map->Count() > 2) return InvalidArgument;
    }
    map->SortByGray();

    ResultCode result = BeginDestination(destination, source, kMono1);
    if (result != kOk) return result;
    TableFromColourWords(destination, *map);
    const std::uint32_t count = map->Count();
    if ((result = AllocateDestination(destination)) != kOk) return result;

    // A set bit is a pixel whose index is 1; with one colour there is none.
    const std::uint32_t set = count == 2 ? map->ColourAt(1) : 0xFFFFFFFFu;
    if (!ConvertRowsOrClear(source, destination, progress, meter, 0, [&](const std::uint8_t* in, std::uint8_t* out) {
            WriteMono1Row(out, width, [in, set](std::int32_t x) -> std::uint32_t {
                return ColourWordOf(in + 3 * x) == set;
            });
        }))
        return Cancelled;
    progress(3, height, meter);
    return kOk;
}

}  // namespace tvx
