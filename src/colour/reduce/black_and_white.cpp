// Black-and-white two-colour mode: the palette's darker entry becomes black,
// the lighter white, and index 0 always marks the darker pixels.
#include <cstring>

#include "colour/gray_level.h"
#include "colour/reduce/octree_quantizer.h"

namespace tvx {

namespace {
constexpr ColourEntry kBlack{0, 0, 0, 0xFF};
constexpr ColourEntry kWhite{255, 255, 255, 0xFF};
}  // namespace

bool OctreeQuantizer::MakeBlackAndWhite() {
    bool firstLighter;
    if (entries == 1) {
        // One colour: its own grey level decides; entry 1 was never set.
        firstLighter = GrayLevel(table[0]) >= 128;
        table[0] = kBlack;
        table[1] = kWhite;
        return firstLighter;
    }
    // Equal grey levels make entry 1 the darker.
    firstLighter = !(GrayLevel(table[0]) < GrayLevel(table[1]));
    table[firstLighter ? 1 : 0] = kBlack;
    table[firstLighter ? 0 : 1] = kWhite;
    return firstLighter;
}

void OctreeQuantizer::FlipIndices() {
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = destination + static_cast<std::uint32_t>(y) * destinationStride;
        for (std::int32_t x = 0; x < width; ++x) row[x] ^= 1u;
    }
    table[0] = kBlack;
    table[1] = kWhite;
}

void OctreeQuantizer::FillIndices(std::uint8_t index) {
    for (std::int32_t y = 0; y < height; ++y)
        std::memset(destination + static_cast<std::uint32_t>(y) * destinationStride, index,
                    static_cast<std::size_t>(width));
}

}  // namespace tvx
