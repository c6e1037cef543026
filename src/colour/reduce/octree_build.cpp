// The build pass pixel by pixel: every pixel in storage order descends from
// the root to the maximum depth, creating the nodes it lacks, and lands its
// colour on the node reached. Before each pixel, more than
// kNodeLimit nodes in use fold the deepest level into its parents.
#include "colour/reduce/octree_quantizer.h"

namespace tvx {

bool OctreeQuantizer::BuildPixelByPixel() {
    // The nodes of the previous pixel's path: pixels next to each other
    // mostly share the upper levels, and the descent starts below them.
    OctreeNode* path[9] = {root};
    std::uint32_t pathDepth = 0;  // levels of `path` that are valid
    std::uint32_t lastBlue = 0, lastGreen = 0, lastRed = 0;
    // A run of one colour lands on one node: its sums are added once.
    OctreeNode* runNode = nullptr;
    std::uint32_t runCount = 0;
    std::uint32_t runPixel = 0xFFFFFFFFu;
    auto flushRun = [&] {
        if (!runNode) return;
        runNode->pixelCount += runCount;
        runNode->sumBlue += static_cast<std::uint64_t>(runPixel & 0xFFu) * runCount;
        runNode->sumGreen += static_cast<std::uint64_t>((runPixel >> 8) & 0xFFu) * runCount;
        runNode->sumRed += static_cast<std::uint64_t>((runPixel >> 16) & 0xFFu) * runCount;
        runNode = nullptr;
        runCount = 0;
    };

    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = source + static_cast<std::uint32_t>(y) * sourceStride;
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t pixel =
                p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            if (nodesInUse > kNodeLimit) {
                flushRun();
                FoldDeepest(*root);
                --maxDepth;
                ++folds;
                pathDepth = 0;
                runPixel = 0xFFFFFFFFu;
            }
            if (pixel == runPixel) {
                // The same path again: nothing is created, so the node count
                // cannot pass the limit before the next new colour.
                ++runCount;
                continue;
            }
            flushRun();
            const std::uint32_t blue = Lowered(p[0]), green = Lowered(p[1]), red = Lowered(p[2]);
            const std::uint32_t differ = (blue ^ lastBlue) | (green ^ lastGreen) | (red ^ lastRed);
            const std::uint32_t shared = differ ? static_cast<std::uint32_t>(__builtin_clz(differ)) - 24u : 8u;
            std::uint32_t level = shared < pathDepth ? shared : pathDepth;
            OctreeNode* node = path[level];
            while (level < maxDepth) {
                ++level;
                const std::uint32_t index = PathIndex(blue, green, red, level);
                OctreeNode* child =
                    node->childMask & (1u << index) ? node->children[index] : NewChild(*node, index, level);
                if (!child) return false;
                node = child;
                path[level] = node;
            }
            pathDepth = maxDepth;
            lastBlue = blue;
            lastGreen = green;
            lastRed = red;
            runNode = node;
            runCount = 1;
            runPixel = pixel;
        }
    }
    flushRun();
    SetWeights();
    return true;
}

}  // namespace tvx
