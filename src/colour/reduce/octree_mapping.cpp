// Mapping pixels to the palette without dithering. The descent follows a
// colour's path while the child is attached. The nearest search then scans
// the palette entries of the parent's subtree for the smallest squared
// distance (the first met stays on ties); the tree walk takes the index of
// the node reached, which for a pixel of the page always holds pixels.
//
// Large pages are mapped through their level-6 cells (4 values wide per
// channel): where the descent stops at or above level 6, every colour of a
// cell has the same candidates, and the candidates that are farther from
// the whole cell than another candidate is at most can never win or tie, so
// each cell keeps the few that can, or its answer when one is left.
#include <cstring>

#include "colour/reduce/octree_quantizer.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

constexpr std::uint32_t kCellLevel = 6;
constexpr std::uint32_t kCells = 1u << (3 * kCellLevel);

// A level-6 cell holds, per channel, lowered values 4p..4p + 3, that is
// the values 4p + 1..4p + 4 (0..4 for p = 0): offset v - 4p is 0..4. A cell
// whose colours need more than one index has a block of one slot per colour,
// 25 x blue + 5 x green + red offset, holding index + 1, or 0 until that
// colour is first met. The slots before the first block hold each index + 1
// once, for the cells of one index.
constexpr std::uint32_t kBlockSlots = 128;
constexpr std::uint32_t kFirstBlock = 256;

// A block's candidates: three indices (bits 0-7, 8-15, 16-23), or kScanAll
// for the whole range of its search node.
constexpr std::uint32_t kScanAll = 1u << 31;

// A cell's entry: 0 until first met, then kKnown | the slot of its index,
// or kKnown | kBlock | its block's first slot, or kDeep | the search node of
// level 6 when the descent goes on below it.
constexpr std::uint32_t kKnown = 1u << 30;
constexpr std::uint32_t kBlock = 1u << 29;
constexpr std::uint32_t kDeep = 1u << 31;
constexpr std::uint32_t kSlotMask = kBlock - 1;

// Per channel value: its path bits at the channel's place (red << 2,
// green << 1, blue << 0) plus its cell offset times the channel's slot
// weight, from bit 25. The sum of the three gives the path key in bits 0-23
// and the slot in bits 25-31.
struct ChannelTables {
    std::uint32_t blue[256], green[256], red[256];
    constexpr ChannelTables() : blue(), green(), red() {
        for (std::uint32_t v = 0; v < 256; ++v) {
            const std::uint32_t offset = v - 4 * (Lowered(v) >> 2);
            blue[v] = kPathBits.spread[v] | (25 * offset) << 25;
            green[v] = kPathBits.spread[v] << 1 | (5 * offset) << 25;
            red[v] = kPathBits.spread[v] << 2 | offset << 25;
        }
    }
};
inline constexpr ChannelTables kChannels{};

struct CellMemory {
    std::uint32_t* cells = nullptr;
    std::uint16_t* blocks = nullptr;
    std::uint16_t* blockNodes = nullptr;       // each block's search node
    std::uint32_t* blockCandidates = nullptr;  // and its candidates
    std::uint32_t count = 0, capacity = 0;
    ~CellMemory() {
        MemFree(cells);
        MemFree(blocks);
        MemFree(blockNodes);
        MemFree(blockCandidates);
    }
    // A new block, or kFailed.
    std::uint32_t Add(std::uint32_t node, std::uint32_t candidates) {
        if (count == capacity) {
            const std::uint32_t more = capacity ? 2 * capacity : 1024;
            auto* b = static_cast<std::uint16_t*>(
                MemResize(blocks, (kFirstBlock + static_cast<std::size_t>(more) * kBlockSlots) * 2));
            if (!b) return kFailed;
            blocks = b;
            auto* n = static_cast<std::uint16_t*>(MemResize(blockNodes, static_cast<std::size_t>(more) * 2));
            if (!n) return kFailed;
            blockNodes = n;
            auto* c = static_cast<std::uint32_t*>(MemResize(blockCandidates, static_cast<std::size_t>(more) * 4));
            if (!c) return kFailed;
            blockCandidates = c;
            capacity = more;
        }
        blockNodes[count] = static_cast<std::uint16_t>(node);
        blockCandidates[count] = candidates;
        return count++;
    }
    static constexpr std::uint32_t kFailed = 0xFFFFFFFFu;
};

inline std::uint32_t Square(std::int32_t d) { return static_cast<std::uint32_t>(d * d); }

}  // namespace

std::uint32_t OctreeQuantizer::SearchNodeOf(std::uint32_t blue, std::uint32_t green, std::uint32_t red) const {
    const std::uint32_t key = PathKey(blue, green, red);
    std::uint32_t node = 0;
    for (std::uint32_t level = 1; search[node].childMask != 0; ++level) {
        const std::uint32_t index = (key >> (3 * (8 - level))) & 7u;
        if (!(search[node].childMask & (1u << index))) break;
        node = static_cast<std::uint32_t>(search[node].children[index]);
    }
    return node;
}

std::uint32_t OctreeQuantizer::NearestIn(const SearchNode& node, std::uint32_t blue, std::uint32_t green,
                                         std::uint32_t red) const {
    const std::uint32_t* sq = squares + 255;
    const auto b = static_cast<std::int32_t>(blue), g = static_cast<std::int32_t>(green),
               r = static_cast<std::int32_t>(red);
    std::uint32_t best = node.first;
    std::uint32_t bestDistance = sq[paletteRed[best] - r] + sq[paletteGreen[best] - g] + sq[paletteBlue[best] - b];
    for (std::uint32_t i = node.first + 1u; i <= node.last; ++i) {
        const std::uint32_t d = sq[paletteRed[i] - r] + sq[paletteGreen[i] - g] + sq[paletteBlue[i] - b];
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::uint32_t OctreeQuantizer::NearestIndex(std::uint32_t blue, std::uint32_t green, std::uint32_t red) const {
    return NearestIn(search[SearchNodeOf(blue, green, red)], blue, green, red);
}

// The one index of every colour of a level-6 cell (a level-6 path key), or
// -1 when they differ, with the search node their descent stops at and, in
// `kept`, the candidates that can win (kScanAll when more than three), or
// -2 when the descent goes on below level 6 from that node.
std::int32_t OctreeQuantizer::CellIndex(std::uint32_t cell, bool treeWalk, std::uint32_t& node,
                                        std::uint32_t& kept) const {
    std::uint32_t level = 0;
    std::int32_t prefix[3] = {0, 0, 0};  // blue, green, red: the lowered values' top six bits
    node = 0;
    for (std::uint32_t l = 1; l <= kCellLevel; ++l) {
        const std::uint32_t index = (cell >> (3 * (kCellLevel - l))) & 7u;
        prefix[0] = prefix[0] << 1 | static_cast<std::int32_t>(index & 1u);
        prefix[1] = prefix[1] << 1 | static_cast<std::int32_t>((index >> 1) & 1u);
        prefix[2] = prefix[2] << 1 | static_cast<std::int32_t>(index >> 2);
        if (level + 1 == l && (search[node].childMask & (1u << index))) {
            node = static_cast<std::uint32_t>(search[node].children[index]);
            level = l;
        }
    }
    if (level == kCellLevel && search[node].childMask != 0) return -2;
    const SearchNode& stop = search[node];
    if (treeWalk) return stop.index;
    if (stop.first == stop.last) return stop.first;

    // A candidate farther from the whole cell than another is at most can
    // never win or tie; the cell has one index when one candidate is left.
    std::int32_t low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        low[c] = prefix[c] == 0 ? 0 : 4 * prefix[c] + 1;
        high[c] = 4 * prefix[c] + 4 < 255 ? 4 * prefix[c] + 4 : 255;
    }
    auto nearestAndFarthest = [&](std::uint32_t i, std::uint32_t& nearest, std::uint32_t& farthest) {
        const std::int32_t v[3] = {paletteBlue[i], paletteGreen[i], paletteRed[i]};
        nearest = farthest = 0;
        for (int c = 0; c < 3; ++c) {
            nearest += Square(v[c] < low[c] ? low[c] - v[c] : v[c] > high[c] ? v[c] - high[c] : 0);
            farthest += Square(v[c] - low[c] > high[c] - v[c] ? v[c] - low[c] : high[c] - v[c]);
        }
    };
    std::uint32_t bound = 0xFFFFFFFFu;
    for (std::uint32_t i = stop.first; i <= stop.last; ++i) {
        std::uint32_t nearest, farthest;
        nearestAndFarthest(i, nearest, farthest);
        if (farthest < bound) bound = farthest;
    }
    std::uint32_t found[3], count = 0;
    kept = kScanAll;
    for (std::uint32_t i = stop.first; i <= stop.last; ++i) {
        std::uint32_t nearest, farthest;
        nearestAndFarthest(i, nearest, farthest);
        if (nearest > bound) continue;
        if (count == 3) return -1;
        found[count++] = i;
    }
    if (count == 1) return static_cast<std::int32_t>(found[0]);
    // Three places, the last repeated: a repeat never beats its first place.
    kept = found[0] | found[1] << 8 | found[count - 1] << 16;
    return -1;
}

bool OctreeQuantizer::MapByCells(bool treeWalk) {
    CellMemory memory;
    memory.cells = static_cast<std::uint32_t*>(MemAlloc(sizeof(std::uint32_t) * kCells));
    if (!memory.cells) return false;
    memory.blocks = static_cast<std::uint16_t*>(MemAlloc(kFirstBlock * 2));
    if (!memory.blocks) return false;
    for (std::uint32_t i = 0; i < kFirstBlock; ++i) memory.blocks[i] = static_cast<std::uint16_t>(i + 1);
    // The first time a colour of a block's cell is met.
    const std::uint32_t* sq = squares + 255;
    auto nearestOf = [&](std::uint32_t block, const std::uint8_t* p) -> std::uint32_t {
        const std::uint32_t candidates = memory.blockCandidates[block];
        if (candidates & kScanAll) return NearestIn(search[memory.blockNodes[block]], p[0], p[1], p[2]);
        const auto b = static_cast<std::int32_t>(p[0]), g = static_cast<std::int32_t>(p[1]),
                   r = static_cast<std::int32_t>(p[2]);
        std::uint32_t best = 0, bestDistance = 0xFFFFFFFFu;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t i = (candidates >> (8 * k)) & 0xFFu;
            const std::uint32_t d = sq[paletteRed[i] - r] + sq[paletteGreen[i] - g] + sq[paletteBlue[i] - b];
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    };
    std::uint32_t* cells = memory.cells;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = source + static_cast<std::uint32_t>(y) * sourceStride;
        std::uint8_t* out = destination + static_cast<std::uint32_t>(y) * destinationStride;
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t sum = kChannels.blue[p[0]] + kChannels.green[p[1]] + kChannels.red[p[2]];
            const std::uint32_t cell = (sum >> (3 * (8 - kCellLevel))) & (kCells - 1);
            std::uint32_t entry = cells[cell];
            if (__builtin_expect(entry == 0, 0)) {
                std::uint32_t node, kept = kScanAll;
                const std::int32_t index = CellIndex(cell, treeWalk, node, kept);
                if (index >= 0) {
                    entry = kKnown | static_cast<std::uint32_t>(index);
                } else if (index == -2) {
                    entry = kDeep | node;
                } else {
                    const std::uint32_t block = memory.Add(node, kept);
                    if (block == CellMemory::kFailed) return false;
                    const std::uint32_t first = kFirstBlock + block * kBlockSlots;
                    std::memset(memory.blocks + first, 0, kBlockSlots * 2);
                    entry = kKnown | kBlock | first;
                }
                cells[cell] = entry;
            }
            if (__builtin_expect(entry & kDeep, 0)) {
                // Deeper than the cells: the rest of the descent per pixel.
                const std::uint32_t key = sum & 0xFFFFFFu;
                std::uint32_t node = entry & 0xFFFFu;
                for (std::uint32_t level = kCellLevel + 1; search[node].childMask != 0; ++level) {
                    const std::uint32_t i = (key >> (3 * (8 - level))) & 7u;
                    if (!(search[node].childMask & (1u << i))) break;
                    node = static_cast<std::uint32_t>(search[node].children[i]);
                }
                const std::int16_t walked = search[node].index;
                out[x] = static_cast<std::uint8_t>(treeWalk && walked >= 0 ? static_cast<std::uint32_t>(walked)
                                                                           : NearestIn(search[node], p[0], p[1], p[2]));
                continue;
            }
            // Without branches: a block's slot for the colour, or the index's.
            const std::uint32_t offsets = (0u - ((entry >> 29) & 1u)) & (kBlockSlots - 1);
            std::uint16_t& slot = memory.blocks[(entry & kSlotMask) + ((sum >> 25) & offsets)];
            if (__builtin_expect(slot == 0, 0))
                slot = static_cast<std::uint16_t>(nearestOf(((entry & kSlotMask) - kFirstBlock) / kBlockSlots, p) + 1);
            out[x] = static_cast<std::uint8_t>(slot - 1);
        }
    }
    return true;
}

void OctreeQuantizer::MapPixels(bool treeWalk) {
    if (pixelCount >= histogramFrom && MapByCells(treeWalk)) return;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = source + static_cast<std::uint32_t>(y) * sourceStride;
        std::uint8_t* out = destination + static_cast<std::uint32_t>(y) * destinationStride;
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const SearchNode& node = search[SearchNodeOf(p[0], p[1], p[2])];
            out[x] = static_cast<std::uint8_t>(treeWalk && node.index >= 0 ? static_cast<std::uint32_t>(node.index)
                                                                           : NearestIn(node, p[0], p[1], p[2]));
        }
    }
}

}  // namespace tvx
