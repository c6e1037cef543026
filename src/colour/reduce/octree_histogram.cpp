// Building the tree from a histogram instead of pixel by pixel, with the
// same result.
//
// During the pixel-by-pixel build, the nodes in use at any time are the
// root and one node per distinct prefix of levels 1 to the current depth
// among the pixels so far: nodes of a level leave only when that level is
// folded, and the depth never rises again. So one pass that marks the
// prefixes seen per level knows before each pixel the node count, hence
// when each fold happens, the leaves counted (nodes created at the depth of
// their time) and the final depth. After the last fold every pixel's colour
// sits on the node of its prefix at the final depth, and the tree holds
// exactly the prefixes of all pixels down to that depth. The same pass sums
// the pixels per level-6 prefix, which gives the tree at a final depth of 6
// or less; a deeper final depth (few colours) builds the tree pixel by pixel
// at that depth, where it no longer folds.
#include "colour/reduce/octree_quantizer.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

constexpr std::uint32_t kCellLevel = 6;
constexpr std::uint32_t kCells = 1u << (3 * kCellLevel);
// Pixels between two spills of the 32-bit cell sums: 2^24 x 255 < 2^32.
constexpr std::uint32_t kChunk = 1u << 24;

struct Cell {
    std::uint32_t count, blue, green, red;
};
struct Totals {
    std::uint64_t blue, green, red;
    std::uint64_t count;
};

// The first word of each level's set of prefixes: level L holds 8^L bits.
constexpr std::uint32_t LevelWords(std::uint32_t level) { return ((1u << (3 * level)) + 31) / 32; }
constexpr std::uint32_t LevelOffset(std::uint32_t level) {
    std::uint32_t offset = 0;
    for (std::uint32_t l = 1; l < level; ++l) offset += LevelWords(l);
    return offset;
}

struct HistogramMemory {
    std::uint32_t* seen = nullptr;
    Cell* cells = nullptr;
    Totals* totals = nullptr;
    ~HistogramMemory() {
        MemFree(seen);
        MemFree(cells);
        MemFree(totals);
    }
};

inline bool TestAndSet(std::uint32_t* bits, std::uint32_t index) {
    std::uint32_t& word = bits[index >> 5];
    const std::uint32_t mask = 1u << (index & 31u);
    if (word & mask) return true;
    word |= mask;
    return false;
}

}  // namespace

OctreeNode* OctreeQuantizer::NodeOfKey(std::uint32_t key, std::uint32_t level, OctreeNode** path,
                                       std::uint32_t& pathKey, std::uint32_t& pathLevel) {
    std::uint32_t shared = 0;
    if (pathLevel == level) {
        const std::uint32_t differ = key ^ pathKey;
        if (!differ) return path[level];
        const auto top = static_cast<std::uint32_t>(31 - __builtin_clz(differ));
        shared = level - 1 - top / 3;
    }
    OctreeNode* node = path[shared];
    for (std::uint32_t l = shared + 1; l <= level; ++l) {
        const std::uint32_t index = (key >> (3 * (level - l))) & 7u;
        OctreeNode* child = node->childMask & (1u << index) ? node->children[index] : NewChild(*node, index, l);
        if (!child) {
            pathLevel = 0;
            return nullptr;
        }
        node = child;
        path[l] = node;
    }
    pathKey = key;
    pathLevel = level;
    return node;
}

OctreeQuantizer::HistogramBuild OctreeQuantizer::BuildFromHistogram() {
    HistogramMemory memory;
    const std::uint32_t startDepth = maxDepth;
    memory.seen = static_cast<std::uint32_t*>(MemAlloc(LevelOffset(startDepth + 1) * 4));
    memory.cells = static_cast<Cell*>(MemAlloc(sizeof(Cell) * kCells));
    if (pixelCount > kChunk) memory.totals = static_cast<Totals*>(MemAlloc(sizeof(Totals) * kCells));
    if (!memory.seen || !memory.cells || (pixelCount > kChunk && !memory.totals)) return HistogramBuild::NoWorkMemory;

    std::uint32_t* seen[9] = {};
    for (std::uint32_t level = 1; level <= startDepth; ++level) seen[level] = memory.seen + LevelOffset(level);
    std::uint32_t distinct[9] = {};
    std::uint32_t inUse = nodesInUse;
    std::uint32_t leafCount = 0;
    std::uint32_t depth = startDepth;
    Cell* cells = memory.cells;
    auto spill = [&] {
        for (std::uint32_t c = 0; c < kCells; ++c) {
            Totals& t = memory.totals[c];
            t.count += cells[c].count;
            t.blue += cells[c].blue;
            t.green += cells[c].green;
            t.red += cells[c].red;
            cells[c] = Cell{0, 0, 0, 0};
        }
    };

    std::uint32_t* seenAtDepth = seen[depth];
    std::uint32_t depthShift = 3 * (8 - depth);
    // Pixels next to each other are often equal: the same cell, no new node.
    std::uint32_t lastPixel = 0xFFFFFFFFu;
    Cell* cell = cells;
    std::uint32_t sinceSpill = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = source + static_cast<std::uint32_t>(y) * sourceStride;
        for (std::int32_t x = 0; x < width;) {
            if (sinceSpill == kChunk) {
                spill();
                sinceSpill = 0;
            }
            const std::uint32_t left = static_cast<std::uint32_t>(width - x);
            const std::int32_t end =
                x + static_cast<std::int32_t>(left < kChunk - sinceSpill ? left : kChunk - sinceSpill);
            sinceSpill += static_cast<std::uint32_t>(end - x);
            for (; x < end; ++x, p += 3) {
                if (__builtin_expect(inUse > kNodeLimit, 0)) {
                    inUse -= distinct[depth];
                    --depth;
                    ++folds;
                    seenAtDepth = seen[depth];
                    depthShift += 3;
                }
                const std::uint32_t blue = p[0], green = p[1], red = p[2];
                const std::uint32_t pixel = blue | green << 8 | red << 16;
                if (pixel != lastPixel) {
                    lastPixel = pixel;
                    const std::uint32_t key = PathKey(blue, green, red);
                    cell = &cells[key >> (3 * (8 - kCellLevel))];
                    std::uint32_t prefix = key >> depthShift;
                    if (!TestAndSet(seenAtDepth, prefix)) {
                        ++distinct[depth];
                        ++inUse;
                        ++leafCount;
                        // A prefix seen before has its shorter prefixes seen too.
                        for (std::uint32_t level = depth - 1; level >= 1; --level) {
                            prefix >>= 3;
                            if (TestAndSet(seen[level], prefix)) break;
                            ++distinct[level];
                            ++inUse;
                        }
                    }
                }
                ++cell->count;
                cell->blue += blue;
                cell->green += green;
                cell->red += red;
            }
        }
    }
    if (memory.totals) spill();

    maxDepth = depth;
    if (depth > kCellLevel) {
        // Few colours: the depth stays deeper than the histogram. The build
        // at the final depth cannot fold: its node count only grows, to the
        // same count the folding build ends with.
        if (!BuildPixelByPixel()) return HistogramBuild::NoNodeMemory;
    } else {
        OctreeNode* path[9] = {root};
        std::uint32_t pathKey = 0, pathLevel = 0;
        const std::uint32_t group = 1u << (3 * (kCellLevel - depth));
        for (std::uint32_t first = 0; first < kCells; first += group) {
            std::uint64_t count = 0, blue = 0, green = 0, red = 0;
            for (std::uint32_t c = first; c < first + group; ++c) {
                if (memory.totals) {
                    count += memory.totals[c].count;
                    blue += memory.totals[c].blue;
                    green += memory.totals[c].green;
                    red += memory.totals[c].red;
                } else {
                    count += cells[c].count;
                    blue += cells[c].blue;
                    green += cells[c].green;
                    red += cells[c].red;
                }
            }
            if (count == 0) continue;
            OctreeNode* node = NodeOfKey(first / group, depth, path, pathKey, pathLevel);
            if (!node) return HistogramBuild::NoNodeMemory;
            node->pixelCount = static_cast<std::uint32_t>(count);
            node->sumBlue = blue;
            node->sumGreen = green;
            node->sumRed = red;
        }
        SetWeights();
    }
    leaves = leafCount;
    return HistogramBuild::Done;
}

}  // namespace tvx
