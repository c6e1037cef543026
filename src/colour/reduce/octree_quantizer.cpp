// The quantiser's run, its preparation and the tree operations shared by
// the ways of building it.
#include "colour/reduce/octree_quantizer.h"

#include "frame/allocator.h"

namespace tvx {

OctreeQuantizer::~OctreeQuantizer() { ReleaseNodes(); }

void OctreeQuantizer::SetUp(std::int32_t count, bool ditherFlag, bool blackAndWhiteFlag, bool nearestSearchFlag) {
    colourCount = count;
    dither = ditherFlag;
    blackAndWhite = blackAndWhiteFlag;
    nearestSearch = nearestSearchFlag;
}

std::uint32_t OctreeQuantizer::Run(const std::uint8_t* sourcePixels, std::int32_t pixelWidth, std::int32_t pixelHeight,
                                   std::uint8_t* destinationPixels, ColourEntry* destinationTable, std::int32_t count) {
    colourCount = count;
    entries = 0;
    if (Prepare(sourcePixels, pixelWidth, pixelHeight, destinationPixels, destinationTable) && Build()) {
        Reduce();
        entries = AssignPalette();
        const bool twoTone = colourCount == 2 && blackAndWhite;
        if (entries == 1 && twoTone) {
            // One colour: all black or all white by its grey level.
            FillIndices(MakeBlackAndWhite() ? 1 : 0);
            entries = 2;
        } else if (entries >= 1 && entries <= 256) {
            const bool flip = twoTone && MakeBlackAndWhite();
            if (!BuildSearchTree()) {
                entries = 0;
            } else {
                if (!dither || !Dither()) MapPixels(twoTone || !nearestSearch);
                if (flip) FlipIndices();
            }
        }
    }
    ReleaseNodes();
    return entries;
}

bool OctreeQuantizer::Prepare(const std::uint8_t* sourcePixels, std::int32_t pixelWidth, std::int32_t pixelHeight,
                              std::uint8_t* destinationPixels, ColourEntry* destinationTable) {
    ReleaseNodes();
    source = sourcePixels;
    width = pixelWidth > 0 ? pixelWidth : 0;
    height = pixelHeight > 0 ? pixelHeight : 0;
    pixelCount = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
    sourceStride = (3u * static_cast<std::uint32_t>(width) + 3u) & ~3u;
    sourceFill = sourceStride - 3u * static_cast<std::uint32_t>(width);
    destination = destinationPixels;
    destinationStride = (static_cast<std::uint32_t>(width) + 3u) & ~3u;
    destinationFill = destinationStride - static_cast<std::uint32_t>(width);
    table = destinationTable;

    maxDepth = colourCount < 8 ? static_cast<std::uint32_t>(colourCount) : 8u;
    // Weights fit in 32 bits: s0 = 32 - significant bits of the pixel count,
    // level L adds 1 << max(0, s0 - L) per pixel.
    std::uint32_t bits = 0;
    while (bits < 32 && (pixelCount >> bits) != 0) ++bits;
    const std::int32_t s0 = 32 - static_cast<std::int32_t>(bits);
    for (std::int32_t level = 0; level <= 8; ++level)
        shift[level] = s0 - level > 0 ? static_cast<std::uint32_t>(s0 - level) : 0u;
    for (std::int32_t d = -255; d <= 255; ++d) squares[d + 255] = static_cast<std::uint32_t>(d * d);

    root = pool.Take();
    if (!root) return false;
    root->parent = root;
    root->centreBlue = root->centreGreen = root->centreRed = 128;
    root->weight = kRootWeight;
    nodesInUse = 1;
    leaves = 0;
    folds = 0;
    return true;
}

OctreeNode* OctreeQuantizer::NewChild(OctreeNode& parent, std::uint32_t index, std::uint32_t level) {
    OctreeNode* child = pool.Take();
    if (!child) return nullptr;
    const std::uint32_t h = CentreOffset(level);
    child->parent = &parent;
    child->childIndex = static_cast<std::uint8_t>(index);
    child->level = static_cast<std::uint8_t>(level);
    child->centreRed = static_cast<std::uint8_t>(index & 4u ? parent.centreRed + h : parent.centreRed - h);
    child->centreGreen = static_cast<std::uint8_t>(index & 2u ? parent.centreGreen + h : parent.centreGreen - h);
    child->centreBlue = static_cast<std::uint8_t>(index & 1u ? parent.centreBlue + h : parent.centreBlue - h);
    parent.children[index] = child;
    parent.childMask = static_cast<std::uint8_t>(parent.childMask | (1u << index));
    ++nodesInUse;
    if (level == maxDepth) ++leaves;
    return child;
}

void OctreeQuantizer::Merge(OctreeNode& node) {
    OctreeNode& parent = *node.parent;
    parent.childMask = static_cast<std::uint8_t>(parent.childMask & ~(1u << node.childIndex));
    parent.pixelCount += node.pixelCount;
    parent.sumBlue += node.sumBlue;
    parent.sumGreen += node.sumGreen;
    parent.sumRed += node.sumRed;
    --nodesInUse;
}

void OctreeQuantizer::FoldDeepest(OctreeNode& node) {
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) FoldDeepest(*node.children[i]);
    if (node.level == maxDepth && &node != root) Merge(node);
}

bool OctreeQuantizer::Build() {
    if (pixelCount >= histogramFrom) {
        const HistogramBuild built = BuildFromHistogram();
        if (built != HistogramBuild::NoWorkMemory) return built == HistogramBuild::Done;
    }
    return BuildPixelByPixel();
}

namespace {

// Pixels in the attached subtree; sets each attached node's weight.
std::uint64_t SubtreeWeights(OctreeNode& node, const std::uint32_t* shift) {
    std::uint64_t pixels = node.pixelCount;
    for (std::uint32_t i = 0; i < 8; ++i)
        if (node.childMask & (1u << i)) pixels += SubtreeWeights(*node.children[i], shift);
    if (node.level != 0) node.weight = static_cast<std::uint32_t>(pixels << shift[node.level]);
    return pixels;
}

}  // namespace

// Every pixel through a node at level L adds 1 << shift(L) to its weight,
// and every pixel that passed through an attached node is still in its
// attached subtree (merges only move pixels up), so the weights are summed
// once at the end instead of pixel by pixel.
void OctreeQuantizer::SetWeights() { SubtreeWeights(*root, shift); }

void OctreeQuantizer::ReleaseNodes() {
    pool.Release();
    root = nullptr;
    MemFree(search);
    search = nullptr;
    searchCount = 0;
}

}  // namespace tvx
