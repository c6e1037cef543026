// The octree colour quantiser of one page reduction: it chooses at most
// `count` colours (2 to 256) from an Rgb24 page's own colours and maps every
// pixel to them, to a nearby palette colour or with Floyd-Steinberg error
// diffusion, or to pure black and white.
//
// Run performs, in order: Prepare, Build, Reduce, AssignPalette, the
// black-and-white choice, MapPixels or Dither, and releases the node pool.
// The steps are public so that tests can check each on its own.
#pragma once

#include <cstdint>

#include "colour/reduce/octree_node.h"
#include "colour/reduce/octree_node_pool.h"
#include "model/page.h"

namespace tvx {

// Observes pruning: every pass with its threshold and the nodes with pixels
// it counted, and every merge in order.
class PruneTrace {
public:
    virtual ~PruneTrace() = default;
    virtual void Pass(std::uint32_t threshold, std::uint32_t counted) = 0;
    virtual void Merged(const OctreeNode& node) = 0;
};

// The attached tree in a compact form for mapping, built once the palette
// is known: `index` is the node's palette index (-1 without pixels), and
// first..last the palette indices in the subtree of the node's parent, which
// the nearest search scans (palette indices follow the post-order walk, so a
// subtree's entries are one run of indices, in the order the walk meets
// them).
struct SearchNode {
    std::int16_t children[8];
    std::int16_t index;
    std::uint8_t childMask;
    std::uint8_t first;
    std::uint8_t last;
    std::uint8_t subtreeFirst;  // the node's own subtree
    std::uint8_t subtreeLast;
};

class OctreeQuantizer {
public:
    // Nodes in use above which the build folds the deepest level.
    static constexpr std::uint32_t kNodeLimit = 266817;
    // Attached nodes once at most 256 of them hold pixels: those nodes and
    // the nodes on their paths from the root.
    static constexpr std::uint32_t kMaxSearchNodes = 1 + 256 * 8;

    OctreeQuantizer() = default;
    ~OctreeQuantizer();
    OctreeQuantizer(const OctreeQuantizer&) = delete;
    OctreeQuantizer& operator=(const OctreeQuantizer&) = delete;

    void SetUp(std::int32_t count, bool ditherFlag, bool blackAndWhiteFlag, bool nearestSearchFlag);
    // Reduces width x height Rgb24 pixels (rows padded to 4 bytes) into
    // Palette8 indices and `table`, to at most `count` colours (the count
    // of SetUp). The number of palette entries: 2 in black-and-white mode;
    // 0 when there are no pixels or node memory ran out, and then no index
    // is written.
    std::uint32_t Run(const std::uint8_t* sourcePixels, std::int32_t pixelWidth, std::int32_t pixelHeight,
                      std::uint8_t* destinationPixels, ColourEntry* destinationTable, std::int32_t count);

    // ---- The steps of Run ------------------------------------------------
    // Depth, level shifts, squares, the root. False without memory.
    bool Prepare(const std::uint8_t* sourcePixels, std::int32_t pixelWidth, std::int32_t pixelHeight,
                 std::uint8_t* destinationPixels, ColourEntry* destinationTable);
    // The tree of the source's pixels, then every node's weight; false when
    // a node cannot be had. Pages of histogramFrom pixels or more are built
    // from a histogram, others pixel by pixel.
    bool Build();
    bool BuildPixelByPixel();
    enum class HistogramBuild { Done, NoNodeMemory, NoWorkMemory };
    HistogramBuild BuildFromHistogram();
    // Prunes to at most the colour count with the passes of PruneByPasses,
    // from weights sorted once (falls back to the passes without memory).
    void Reduce();
    // The pruning passes, one tree walk per pass.
    void PruneByPasses();
    // Palette indices and rounded means; the number of entries.
    std::uint32_t AssignPalette();
    // Black-and-white mode: entries 0 and 1 become black and white by grey
    // level. True when entry 0 was the lighter (its indices become 1 at the
    // end). A single entry is the lighter when its grey level is 128 or more.
    bool MakeBlackAndWhite();
    // The compact tree for mapping; false without memory.
    bool BuildSearchTree();
    // Without dithering: the nearest search, or the tree walk. Pages of
    // histogramFrom pixels or more are mapped through level-6 cells.
    void MapPixels(bool treeWalk);
    // Serpentine Floyd-Steinberg; false (nothing written) without work memory.
    bool Dither();
    // Every index 0 <-> 1.
    void FlipIndices();
    // Every pixel takes one index.
    void FillIndices(std::uint8_t index);
    void ReleaseNodes();

    // The nearest palette entry to a colour: its search node's range scanned
    // for the smallest squared distance, the first met on ties.
    std::uint32_t NearestIndex(std::uint32_t blue, std::uint32_t green, std::uint32_t red) const;
    // The search node a colour's descent stops at.
    std::uint32_t SearchNodeOf(std::uint32_t blue, std::uint32_t green, std::uint32_t red) const;
    // The nearest among a search node's candidates.
    std::uint32_t NearestIn(const SearchNode& node, std::uint32_t blue, std::uint32_t green, std::uint32_t red) const;

    // ---- Settings --------------------------------------------------------
    std::int32_t colourCount = 256;
    bool dither = false;
    bool blackAndWhite = false;
    bool nearestSearch = true;

    // ---- Source and destination ------------------------------------------
    const std::uint8_t* source = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t pixelCount = 0;
    std::uint32_t sourceStride = 0;
    std::uint32_t sourceFill = 0;
    std::uint8_t* destination = nullptr;
    std::uint32_t destinationStride = 0;
    std::uint32_t destinationFill = 0;
    ColourEntry* table = nullptr;

    // ---- Tree ------------------------------------------------------------
    OctreeNode* root = nullptr;
    std::uint32_t maxDepth = 0;
    std::uint32_t shift[9] = {};
    std::uint32_t nodesInUse = 0;
    std::uint32_t leaves = 0;
    std::uint32_t threshold = 0;
    std::uint32_t smallest = 0;
    OctreeNodePool pool;
    // d^2 for d = -255..255 at [d + 255].
    std::uint32_t squares[511] = {};
    std::uint32_t entries = 0;
    // Folds of the deepest level during the build.
    std::uint32_t folds = 0;
    PruneTrace* trace = nullptr;
    // The smallest page built from a histogram (tests move it to check both
    // ways of building against each other).
    std::uint32_t histogramFrom = 1u << 16;

    // ---- Mapping ---------------------------------------------------------
    SearchNode* search = nullptr;
    std::uint32_t searchCount = 0;
    // The palette as searched, channel by channel.
    std::int32_t paletteBlue[256] = {};
    std::int32_t paletteGreen[256] = {};
    std::int32_t paletteRed[256] = {};

private:
    OctreeNode* NewChild(OctreeNode& parent, std::uint32_t index, std::uint32_t level);
    void Merge(OctreeNode& node);
    void FoldDeepest(OctreeNode& node);
    void SetWeights();
    // The node of a path key (the Morton code of the lowered channels cut to
    // `level` levels), created with its missing ancestors; null without
    // memory. `path` caches the previous call's nodes.
    OctreeNode* NodeOfKey(std::uint32_t key, std::uint32_t level, OctreeNode** path, std::uint32_t& pathKey,
                          std::uint32_t& pathLevel);
    void PrunePass(OctreeNode& node, std::uint32_t& counted);
    void AssignFrom(OctreeNode& node);
    bool MapByCells(bool treeWalk);
    std::int32_t CellIndex(std::uint32_t cell, bool treeWalk, std::uint32_t& node, std::uint32_t& kept) const;
    std::int32_t AddSearchNode(const OctreeNode& node);

    friend bool PruneByWeight(OctreeQuantizer& quantizer);
};

// The pruning of Reduce; false (nothing changed) when its work memory
// cannot be had.
bool PruneByWeight(OctreeQuantizer& quantizer);

}  // namespace tvx
