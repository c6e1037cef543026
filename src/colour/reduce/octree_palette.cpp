// The palette: every node that holds pixels, in post-order, gets the next
// index and the rounded mean of its pixels. Then the compact tree the
// mapping descends.
#include "colour/reduce/octree_quantizer.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

// floor((sum + floor(count / 2)) / count): the mean rounded half up. The
// integer quotient equals the one of double-precision division here (sums
// stay below 2^40), without depending on the FPU.
std::uint8_t RoundedMean(std::uint64_t sum, std::uint32_t count) {
    return static_cast<std::uint8_t>((sum + count / 2) / count);
}

}  // namespace

void OctreeQuantizer::AssignFrom(OctreeNode& node) {
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) AssignFrom(*node.children[i]);
    if (node.pixelCount == 0) return;
    const std::uint32_t index = entries++;
    node.weight = index;
    if (index < 256)
        table[index] =
            ColourEntry{RoundedMean(node.sumBlue, node.pixelCount), RoundedMean(node.sumGreen, node.pixelCount),
                        RoundedMean(node.sumRed, node.pixelCount), 0};
}

std::uint32_t OctreeQuantizer::AssignPalette() {
    entries = 0;
    AssignFrom(*root);
    return entries;
}

// Adds the node's subtree in pre-order; returns its position, or -1 when the
// tree does not fit (it cannot once at most 256 nodes hold pixels).
std::int32_t OctreeQuantizer::AddSearchNode(const OctreeNode& node) {
    if (searchCount >= kMaxSearchNodes) return -1;
    const auto at = static_cast<std::int32_t>(searchCount++);
    search[at].childMask = node.childMask;
    search[at].index = static_cast<std::int16_t>(node.pixelCount != 0 ? static_cast<std::int32_t>(node.weight) : -1);
    std::int32_t first = 256, last = -1;
    for (std::uint32_t i = 0; i < 8; ++i) {
        search[at].children[i] = -1;
        if (!(node.childMask & (1u << i))) continue;
        const std::int32_t child = AddSearchNode(*node.children[i]);
        if (child < 0) return -1;
        search[at].children[i] = static_cast<std::int16_t>(child);
        if (search[child].subtreeFirst < first) first = search[child].subtreeFirst;
        if (search[child].subtreeLast > last) last = search[child].subtreeLast;
    }
    SearchNode& done = search[at];
    if (done.index >= 0) {
        // Post-order: the node's own index follows its subtree's.
        if (done.index < first) first = done.index;
        last = done.index;
    }
    if (last < 0) return -1;  // a subtree without pixels: not a tree the build makes
    done.subtreeFirst = static_cast<std::uint8_t>(first);
    done.subtreeLast = static_cast<std::uint8_t>(last);
    return at;
}

bool OctreeQuantizer::BuildSearchTree() {
    MemFree(search);
    searchCount = 0;
    search = static_cast<SearchNode*>(MemAlloc(sizeof(SearchNode) * kMaxSearchNodes));
    if (!search || entries == 0 || entries > 256 || AddSearchNode(*root) < 0) return false;
    // A descent that stops at a node searches its parent's subtree; the root
    // is its own parent.
    search[0].first = search[0].subtreeFirst;
    search[0].last = search[0].subtreeLast;
    for (std::uint32_t n = 0; n < searchCount; ++n)
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::int16_t child = search[n].children[i];
            if (child < 0) continue;
            search[child].first = search[n].subtreeFirst;
            search[child].last = search[n].subtreeLast;
        }
    for (std::uint32_t i = 0; i < entries; ++i) {
        paletteBlue[i] = table[i].blue;
        paletteGreen[i] = table[i].green;
        paletteRed[i] = table[i].red;
    }
    return true;
}

}  // namespace tvx
