// Pruning the tree to at most the colour count.
//
// The pruning: while the leaves are more than the colour count, run passes. A
// pass walks the tree in post-order with the smallest-weight record at
// 0xFFFFFFFE and the count at 0; at each node it counts the node if it holds
// pixels, records its weight if smaller than the record, and merges it into
// its parent if its weight is not above the threshold. The first pass uses
// threshold 1, every later pass the smallest weight of the pass before; the
// passes end with the first whose count is not above the colour count.
//
// PruneByPasses walks the tree once per pass. PruneByWeight yields the same
// merges in the same order from the nodes sorted once by weight, then by
// post-order position: a pass merges exactly the attached nodes of weight
// <= threshold, in post-order; its record is the smallest weight still
// attached; its count is the nodes that held pixels when it began plus the
// parents that first received pixels from a merge in it. Weights are at
// least 1, and a pass that merges leaves only heavier nodes, which makes the
// record of the next pass (taken before its merges) no more than its own
// threshold: that pass merges nothing and records the lightest weight left,
// the one the pass after merges. So every pass merges the nodes of one
// weight, a run of the sorted list already in post-order.
#include <algorithm>

#include "colour/reduce/octree_quantizer.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

constexpr std::uint32_t kRecordStart = 0xFFFFFFFEu;

struct NodeLists {
    OctreeNode** nodes = nullptr;   // attached nodes but the root, in post-order
    std::uint64_t* keys = nullptr;  // weight << 32 | post-order position
    std::uint32_t count = 0;
    ~NodeLists() {
        MemFree(nodes);
        MemFree(keys);
    }
};

void ListPostOrder(OctreeNode& node, const OctreeNode* root, NodeLists& lists) {
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) ListPostOrder(*node.children[i], root, lists);
    if (&node != root) lists.nodes[lists.count++] = &node;
}

std::uint32_t CountWithPixels(const OctreeNode& node) {
    std::uint32_t n = node.pixelCount != 0;
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) n += CountWithPixels(*node.children[i]);
    return n;
}

}  // namespace

void OctreeQuantizer::PrunePass(OctreeNode& node, std::uint32_t& counted) {
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) PrunePass(*node.children[i], counted);
    if (node.pixelCount != 0) ++counted;
    if (node.weight < smallest) smallest = node.weight;
    if (node.weight <= threshold && &node != root) {
        if (trace) trace->Merged(node);
        Merge(node);
    }
}

void OctreeQuantizer::PruneByPasses() {
    if (leaves <= static_cast<std::uint32_t>(colourCount)) return;
    threshold = 1;
    for (;;) {
        smallest = kRecordStart;
        std::uint32_t counted = 0;
        PrunePass(*root, counted);
        if (trace) trace->Pass(threshold, counted);
        if (counted <= static_cast<std::uint32_t>(colourCount)) break;
        threshold = smallest;
    }
}

bool PruneByWeight(OctreeQuantizer& q) {
    if (q.leaves <= static_cast<std::uint32_t>(q.colourCount)) return true;
    NodeLists lists;
    const std::uint32_t capacity = q.nodesInUse;
    lists.nodes = static_cast<OctreeNode**>(MemAlloc(sizeof(OctreeNode*) * capacity));
    lists.keys = static_cast<std::uint64_t*>(MemAlloc(sizeof(std::uint64_t) * capacity));
    if (!lists.nodes || !lists.keys) return false;
    ListPostOrder(*q.root, q.root, lists);
    const std::uint32_t total = lists.count;
    for (std::uint32_t i = 0; i < total; ++i)
        lists.keys[i] = (static_cast<std::uint64_t>(lists.nodes[i]->weight) << 32) | i;
    std::sort(lists.keys, lists.keys + total);

    std::uint32_t withPixels = CountWithPixels(*q.root);
    std::uint32_t next = 0;  // keys[next..] are the attached nodes
    q.threshold = 1;
    for (;;) {
        q.smallest =
            next < total ? std::min(static_cast<std::uint32_t>(lists.keys[next] >> 32), kRecordStart) : kRecordStart;
        std::uint32_t end = next;
        while (end < total && static_cast<std::uint32_t>(lists.keys[end] >> 32) <= q.threshold) ++end;
        std::uint32_t counted = withPixels;
        if (end > next) {
            for (std::uint32_t k = next; k < end; ++k) {
                OctreeNode& node = *lists.nodes[static_cast<std::uint32_t>(lists.keys[k])];
                if (node.parent->pixelCount == 0) {
                    ++counted;  // the parent is counted when the walk reaches it
                    ++withPixels;
                }
                if (q.trace) q.trace->Merged(node);
                q.Merge(node);
                --withPixels;
            }
            next = end;
        }
        if (q.trace) q.trace->Pass(q.threshold, counted);
        if (counted <= static_cast<std::uint32_t>(q.colourCount)) break;
        q.threshold = q.smallest;
    }
    return true;
}

void OctreeQuantizer::Reduce() {
    if (!PruneByWeight(*this)) PruneByPasses();
}

}  // namespace tvx
