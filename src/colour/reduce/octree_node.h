// One cell of the colour octree. The root covers the whole colour cube with
// centre (128, 128, 128); each level halves every channel's range. A colour
// goes to the child 4 x (red > centre red) + 2 x (green > centre green) +
// (blue > centre blue), so a value equal to the centre takes the lower half.
#pragma once

#include <cstdint>

namespace tvx {

struct OctreeNode {
    OctreeNode* parent;  // the root is its own parent
    OctreeNode* children[8];
    std::uint8_t childIndex;  // 0..7 within the parent
    std::uint8_t level;       // 0 for the root
    std::uint8_t childMask;   // bit i set while child i is attached
    std::uint8_t centreBlue;
    std::uint8_t centreGreen;
    std::uint8_t centreRed;
    // Pixels that passed through, scaled by the level's shift; after the
    // palette is assigned, the node's palette index.
    std::uint32_t weight;
    std::uint32_t pixelCount;
    std::uint64_t sumBlue;
    std::uint64_t sumGreen;
    std::uint64_t sumRed;
};

constexpr std::uint32_t kRootWeight = 0xFFFFFFFFu;

inline std::uint32_t ChildIndexOf(const OctreeNode& node, std::uint32_t blue, std::uint32_t green, std::uint32_t red) {
    return (red > node.centreRed ? 4u : 0u) | (green > node.centreGreen ? 2u : 0u) | (blue > node.centreBlue ? 1u : 0u);
}

// Half the width of a level's cells: 64, 32, 16, 8, 4, 2, 1, 0 for levels
// 1 to 8.
constexpr std::uint32_t CentreOffset(std::uint32_t level) { return (1u << (8 - level)) >> 1; }

// The child index a colour takes at `level` (1..8) from the channel values
// lowered by one (0 stays 0): the level's bit of each. It equals
// ChildIndexOf at the node of level - 1 on the colour's path, because the
// cell of a node at level L - 1 holds the lowered values of one (L - 1)-bit
// prefix and its centre splits them at the next bit.
inline std::uint32_t PathIndex(std::uint32_t loweredBlue, std::uint32_t loweredGreen, std::uint32_t loweredRed,
                               std::uint32_t level) {
    const std::uint32_t bit = 8 - level;
    return (((loweredRed >> bit) & 1u) << 2) | (((loweredGreen >> bit) & 1u) << 1) | ((loweredBlue >> bit) & 1u);
}

constexpr std::uint32_t Lowered(std::uint32_t value) { return value - (value != 0); }

// The path of a colour as one number: the Morton code of the lowered
// channels (red, green, blue bits interleaved from the top), so the three
// bits of level L, counted from the top, are the child index taken there,
// and key >> 3 x (8 - L) names the node of level L on the path.
struct PathBits {
    std::uint32_t spread[256];
    constexpr PathBits() : spread() {
        for (std::uint32_t v = 0; v < 256; ++v) {
            const std::uint32_t lowered = Lowered(v);
            std::uint32_t bits = 0;
            for (std::uint32_t b = 0; b < 8; ++b) bits |= ((lowered >> b) & 1u) << (3 * b);
            spread[v] = bits;
        }
    }
};
inline constexpr PathBits kPathBits{};

inline std::uint32_t PathKey(std::uint32_t blue, std::uint32_t green, std::uint32_t red) {
    return (kPathBits.spread[red] << 2) | (kPathBits.spread[green] << 1) | kPathBits.spread[blue];
}

}  // namespace tvx
