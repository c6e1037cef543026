// The octree quantiser against a plain model of its definition, pixel for
// pixel and entry for entry, and its pruning against the walking passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/reduce/octree_quantizer.h"
#include "octree_model.h"
#include "page_builders.h"

namespace {

using octreemodel::Colour;
using tvx::ColourEntry;
using tvx::OctreeQuantizer;
using tvxtest::Lcg;

// An Rgb24 pixel buffer with the page's row padding, and a Palette8 buffer.
struct Buffers {
    int width, height;
    std::vector<std::uint8_t> source, destination;
    ColourEntry table[256];

    // Writes each colour as blue, green, red bytes. Rows are padded to four bytes: a width of 13
    // takes 39 bytes and a stride of 40. The destination starts as zeros, which the checks for
    // unwanted writes rely on.
    Buffers(const std::vector<Colour>& pixels, int w, int h) : width(w), height(h) {
        const int sourceStride = (3 * w + 3) & ~3;
        source.assign(static_cast<std::size_t>(sourceStride) * h + 4, 0xA5);  // padding holds garbage
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Colour& c = pixels[static_cast<std::size_t>(y) * w + x];
                std::uint8_t* p = &source[static_cast<std::size_t>(y) * sourceStride + 3 * x];
                p[0] = static_cast<std::uint8_t>(c.blue);
                p[1] = static_cast<std::uint8_t>(c.green);
                p[2] = static_cast<std::uint8_t>(c.red);
            }
        destination.assign(static_cast<std::size_t>((w + 3) & ~3) * h + 4, 0);
        std::memset(table, 0, sizeof table);
    }
    std::uint8_t IndexAt(int x, int y) const {
        return destination[static_cast<std::size_t>(y) * ((width + 3) & ~3) + x];
    }
};

// What the library's quantiser gives for a run, in the model's terms.
struct RunResult {
    octreemodel::Result result;
    std::uint32_t entries;
    std::vector<std::uint8_t> padding;  // the destination's fill bytes
};

// `histogramFrom`: the quantiser's switch between building pixel by pixel
// and from a histogram (with mapping through cells).
RunResult RunQuantizer(const std::vector<Colour>& pixels, int w, int h, int count, bool dither, bool bw, bool nearest,
                       std::uint32_t histogramFrom) {
    Buffers buffers(pixels, w, h);
    OctreeQuantizer q;
    q.SetUp(count, dither, bw, nearest);
    // ExpectSameAsModel passes 0 to get the histogram and 0xFFFFFFFF to get the pixel by pixel
    // build. Both have to give the same result.
    q.histogramFrom = histogramFrom;
    RunResult run;
    run.entries = q.Run(buffers.source.data(), w, h, buffers.destination.data(), buffers.table, count);
    run.result.folds = q.folds;
    run.result.leaves = q.leaves;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) run.result.indices.push_back(buffers.IndexAt(x, y));
    // A count above 256 must not read past the table. It stays visible in entries, which the
    // callers compare.
    for (std::uint32_t i = 0; i < run.entries && i < 256; ++i) {
        run.result.palette.push_back({buffers.table[i].blue, buffers.table[i].green, buffers.table[i].red});
        run.result.reserved.push_back(buffers.table[i].reserved);
    }
    const int stride = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = w; x < stride; ++x)
            run.padding.push_back(buffers.destination[static_cast<std::size_t>(y) * stride + x]);
    return run;
}

// Comparing text makes a failed EXPECT_EQ print the channels, in the order blue, green, red.
std::string Describe(const Colour& c) {
    return "(" + std::to_string(c.blue) + "," + std::to_string(c.green) + "," + std::to_string(c.red) + ")";
}

// Runs the model once and the library twice. A failed ASSERT returns from this helper alone, so a
// caller that wants to stop has to ask HasFailure itself.
void ExpectSameAsModel(const std::vector<Colour>& pixels, int w, int h, int count, bool dither, bool bw, bool nearest,
                       const std::string& label) {
    octreemodel::Model model(count, dither, bw, nearest);
    const octreemodel::Result expected = model.Run(pixels, w, h);
    for (std::uint32_t histogramFrom : {0u, 0xFFFFFFFFu}) {
        const std::string how = label + (histogramFrom ? " pixel by pixel" : " from a histogram");
        const RunResult run = RunQuantizer(pixels, w, h, count, dither, bw, nearest, histogramFrom);
        // The loop below indexes both palettes up to the expected size, so a differing count has
        // to end the comparison here.
        ASSERT_EQ(expected.palette.size(), run.entries) << how;
        for (std::size_t i = 0; i < expected.palette.size(); ++i) {
            EXPECT_EQ(Describe(expected.palette[i]), Describe(run.result.palette[i])) << how << " entry " << i;
            EXPECT_EQ(expected.reserved[i], run.result.reserved[i]) << how << " entry " << i;
        }
        std::size_t differing = 0, first = 0;
        // The increment is reached only on a mismatch and yields 0 just for the first one. So
        // first keeps the earliest differing pixel, and a bad page gives one message instead of
        // one a pixel.
        for (std::size_t p = 0; p < pixels.size(); ++p)
            if (expected.indices[p] != run.result.indices[p] && differing++ == 0) first = p;
        EXPECT_EQ(0u, differing) << how << ": first at pixel " << first << " model " << int(expected.indices[first])
                                 << " library " << int(run.result.indices[first]);
        EXPECT_EQ(expected.folds, run.result.folds) << how;
        EXPECT_EQ(expected.leaves, run.result.leaves) << how;
        for (std::uint8_t b : run.padding) EXPECT_EQ(0, b) << how << ": row padding written";
    }
}

enum class Spread { Uniform, FewValues, Clustered, Greys };

std::vector<Colour> RandomPixels(Lcg& rng, int count, Spread spread) {
    std::vector<Colour> pixels(static_cast<std::size_t>(count));
    std::vector<Colour> centres;
    // The five centres are drawn for every spread, even those that make no use of them. Moving
    // these draws would change the colours that a given seed produces.
    for (int i = 0; i < 5; ++i)
        centres.push_back(
            {static_cast<int>(rng.Below(256)), static_cast<int>(rng.Below(256)), static_cast<int>(rng.Below(256))});
    for (Colour& c : pixels) {
        switch (spread) {
            case Spread::Uniform:
                c = {static_cast<int>(rng.Below(256)), static_cast<int>(rng.Below(256)),
                     static_cast<int>(rng.Below(256))};
                break;
            case Spread::FewValues: {
                // Channel values 0, 1, 2, 127, 128, 129, 254, 255: cell edges.
                static const int kValues[] = {0, 1, 2, 127, 128, 129, 254, 255};
                // At the root 128 falls into the lower half and 129 into the upper. 0 and 1 share
                // a cell even at depth 8, while 2 has its own.
                c = {kValues[rng.Below(8)], kValues[rng.Below(8)], kValues[rng.Below(8)]};
                break;
            }
            case Spread::Clustered: {
                const Colour& m = centres[rng.Below(5)];
                // An offset of -10 to 10 around the centre, held within 0 to 255.
                auto near = [&](int v) { return std::min(255, std::max(0, v + static_cast<int>(rng.Below(21)) - 10)); };
                c = {near(m.blue), near(m.green), near(m.red)};
                break;
            }
            case Spread::Greys: {
                // With equal channels all three comparisons agree, so the path uses child 0 or 7
                // at each level.
                const int g = static_cast<int>(rng.Below(256));
                c = {g, g, g};
                break;
            }
        }
    }
    return pixels;
}

struct Flags {
    const char* name;
    bool dither, bw, nearest;
};
// The folding test takes the first two sets by index, so their order matters. In the model black
// and white has an effect only with a count of 2; for other counts these sets check that the flag
// changes nothing.
const Flags kFlagSets[] = {
    {"nearest", false, false, true},
    {"dither", true, false, true},
    {"tree walk", false, false, false},
    {"black and white", false, true, true},
    {"black and white dither", true, true, true},
};

TEST(OctreeQuantizer, MatchesTheModelOnSmallPages) {
    struct Size {
        int w, h;
    };
    // Single pixels, rows and columns try the ends of the dithering rows. A width of 13 needs
    // padding in both buffers, 32 in neither.
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {13, 11}, {32, 20}};
    // Counts below 8 also limit the depth of the tree; 16 and 256 use all 8 levels.
    const int counts[] = {2, 3, 4, 7, 16, 256};
    const Spread spreads[] = {Spread::Uniform, Spread::FewValues, Spread::Clustered, Spread::Greys};
    // The loops make 5 x 6 x 4 x 5 = 600 pages, each with its own seed. The seed follows the loop
    // order, so a size or count put in before others gives the later pages new colours.
    std::uint32_t seed = 1;
    for (const Size& s : sizes)
        for (int count : counts)
            for (Spread spread : spreads)
                for (const Flags& f : kFlagSets) {
                    Lcg rng(seed++);
                    const auto pixels = RandomPixels(rng, s.w * s.h, spread);
                    ExpectSameAsModel(pixels, s.w, s.h, count, f.dither, f.bw, f.nearest,
                                      std::to_string(s.w) + "x" + std::to_string(s.h) + " count " +
                                          std::to_string(count) + " spread " + std::to_string(int(spread)) + " " +
                                          f.name);
                    // Leaves all the loops at the first failing page, whose label already names
                    // the combination.
                    if (HasFailure()) return;
                }
}

// Random colours with the generator's high bits (its low bits repeat soon).
std::vector<Colour> WideRandomPixels(std::uint32_t seed, int count) {
    Lcg rng(seed);
    std::vector<Colour> pixels(static_cast<std::size_t>(count));
    for (Colour& c : pixels) {
        const std::uint32_t v = rng.Next();
        const std::uint32_t w = rng.Next();
        // The shifts by 16 give a channel value only while Next stays below 2^24. Red comes from a
        // second draw, not from the low byte of the first.
        c = {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(w >> 16)};
    }
    return pixels;
}

// 65,536 pixels cannot fold: below level 5 each pixel adds one node a level
// at most, 234,057 nodes in all. 384 x 384 random colours fold twice, from
// depth 8 to 6.
TEST(OctreeQuantizer, FoldsTheDeepestLevelOfAColourfulPage) {
    const auto pixels = WideRandomPixels(7, 384 * 384);
    octreemodel::Model model(256, false, false, true);
    // Pins the number of folds first. Otherwise a page that never folds would pass the comparisons
    // below with 0 on both sides. Counts 256 and 16 both start at depth 8, so they fold alike.
    EXPECT_EQ(2u, model.Run(pixels, 384, 384).folds);
    for (int count : {256, 16})
        for (const Flags& f : {kFlagSets[0], kFlagSets[1]}) {
            ExpectSameAsModel(pixels, 384, 384, count, f.dither, f.bw, f.nearest,
                              "384x384 count " + std::to_string(count) + " " + f.name);
        }
}

TEST(OctreeQuantizer, DepthIsTheColourCountUpToEight) {
    const std::vector<Colour> pixels{{10, 20, 30}};
    Buffers buffers(pixels, 1, 1);
    // 7 stays 7, while 9 and 256 stop at 8. The depth is read after Prepare, before any build.
    for (const auto& c : {std::pair<int, std::uint32_t>{2, 2}, {4, 4}, {7, 7}, {8, 8}, {9, 8}, {256, 8}}) {
        OctreeQuantizer q;
        q.SetUp(c.first, false, false, true);
        ASSERT_TRUE(q.Prepare(buffers.source.data(), 1, 1, buffers.destination.data(), buffers.table));
        EXPECT_EQ(c.second, q.maxDepth) << "count " << c.first;
    }
}

// Pages whose palette is known: colours in one cell are averaged, the
// means rounded half up.
TEST(OctreeQuantizer, CellsAndRoundedMeans) {
    struct Case {
        const char* name;
        int count;
        std::vector<Colour> pixels;
        // The order is part of the check. In {220, 30, 100} only blue is above 128, so it is child
        // 1 and comes between child 0 and child 7.
        std::vector<Colour> palette;  // in post-order: lower child indices first
    };
    // A mean is (sum + pixels / 2) / pixels in whole numbers: blue 1, 1 and 2 give (4 + 1) / 3 =
    // 1, and blue 2 and 3 give (5 + 1) / 2 = 3. No case has more cells than its count, so no
    // pruning mixes further colours in.
    const Case cases[] = {
        // Depth 4 cells are 16 values wide: 17 and 30 share one, lowered
        // 16 and 29, and average to (47 + 1) / 2 = 24.
        {"four colours in three depth-4 cells",
         4,
         {{17, 17, 17}, {30, 30, 30}, {200, 200, 200}, {220, 30, 100}},
         {{24, 24, 24}, {220, 30, 100}, {200, 200, 200}}},
        {"blue 1 and 2 give 2", 4, {{1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}}},
        {"blue 1, 1 and 2 give 1", 4, {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 0, 0}}},
        {"blue 2 and 3 give 3", 4, {{2, 0, 0}, {3, 0, 0}}, {{3, 0, 0}}},
        // At depth 8 only 0 and 1 share a cell.
        {"0 and 1 share the lowest cell", 256, {{0, 50, 50}, {1, 50, 50}, {2, 50, 50}}, {{1, 50, 50}, {2, 50, 50}}},
        {"0 and 1 in red", 256, {{9, 9, 0}, {9, 9, 1}, {9, 9, 1}}, {{9, 9, 1}}},
    };
    for (const Case& c : cases) {
        const int w = static_cast<int>(c.pixels.size());
        const RunResult run = RunQuantizer(c.pixels, w, 1, c.count, false, false, true, 0xFFFFFFFFu);
        ASSERT_EQ(c.palette.size(), run.entries) << c.name;
        for (std::size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ(Describe(c.palette[i]), Describe(run.result.palette[i])) << c.name << " entry " << i;
    }
}

TEST(OctreeQuantizer, KeepsTwoHundredColoursAtTwoHundredAndFiftySix) {
    // Channel values 2 and up: no two colours share a depth-8 cell.
    std::vector<Colour> colours;
    // Blue is 2 + i and so differs in each of the 200 colours, which gives 200 leaves and nothing
    // to prune at 256.
    for (int i = 0; i < 200; ++i) colours.push_back({2 + i, 2 + (i * 37) % 254, 255 - i});
    Lcg rng(3);
    std::vector<Colour> pixels;
    // The first 200 pixels use each colour once, so none is missing by chance.
    for (int i = 0; i < 40 * 25; ++i) pixels.push_back(colours[i < 200 ? i : rng.Below(200)]);
    for (std::uint32_t histogramFrom : {0u, 0xFFFFFFFFu}) {
        const RunResult run = RunQuantizer(pixels, 40, 25, 256, false, false, true, histogramFrom);
        ASSERT_EQ(200u, run.entries);
        for (std::size_t p = 0; p < pixels.size(); ++p)
            ASSERT_EQ(Describe(pixels[p]), Describe(run.result.palette[run.result.indices[p]])) << "pixel " << p;
    }
    // Two colours that differ by 0 against 1 in one channel become one entry.
    pixels.push_back({0, 90, 90});
    // The pair becomes pixels 1000 and 1001 of a single row of 1002. Their cell averages blue to
    // (0 + 1 + 1) / 2 = 1, and no other colour has blue below 2, so they add exactly one entry.
    pixels.push_back({1, 90, 90});
    const RunResult run = RunQuantizer(pixels, 1002, 1, 256, false, false, true, 0xFFFFFFFFu);
    ASSERT_EQ(201u, run.entries);
    EXPECT_EQ(run.result.indices[1000], run.result.indices[1001]);
    EXPECT_EQ("(1,90,90)", Describe(run.result.palette[run.result.indices[1000]]));
}

// Black-and-white mode: black is entry 0 and marks the darker pixels,
// whichever entry the palette gave the darker colour.
TEST(OctreeQuantizer, BlackAndWhite) {
    struct Case {
        const char* name;
        std::vector<Colour> pixels;
        std::vector<std::uint8_t> indices;
    };
    // By the model's grey formula dark blue gives 14, light yellow 240, pure blue 29835 / 1024 =
    // 29 and the red of 98 also 29988 / 1024 = 29, both rounded down.
    const Colour darkBlue{128, 0, 0}, lightYellow{128, 255, 255};
    const Colour blue{255, 0, 0}, grey128{128, 128, 128};
    const Colour red98{0, 0, 98};  // grey level 29, as pure blue's
    const Case cases[] = {
        // Dark blue takes child 0 and entry 0; light yellow child 6.
        {"dark blue and light yellow", {darkBlue, lightYellow, lightYellow, darkBlue}, {0, 1, 1, 0}},
        // Grey 128 takes child 0 and entry 0 although it is the lighter.
        {"the lighter colour first", {blue, grey128, blue}, {0, 1, 0}},
        // Equal grey levels: entry 1 (pure blue, child 1) counts as the darker.
        {"equal grey levels", {red98, blue, red98}, {1, 0, 1}},
        {"a black page", {{0, 0, 0}, {0, 0, 0}}, {0, 0}},
        {"a white page", {{255, 255, 255}}, {1}},
        {"one colour of grey 127", {{127, 127, 127}, {127, 127, 127}}, {0, 0}},
        {"one colour of grey 128", {grey128}, {1}},
        {"one dark blue", {darkBlue}, {0}},
    };
    for (const Case& c : cases)
        for (bool dither : {false, true}) {
            const int w = static_cast<int>(c.pixels.size());
            // The count of 2 together with the flag selects the two-tone output. The expected
            // indices are the same with and without dithering.
            const RunResult run = RunQuantizer(c.pixels, w, 1, 2, dither, true, true, 0xFFFFFFFFu);
            const std::string label = std::string(c.name) + (dither ? " dithered" : "");
            // Two entries are due even for a page of one colour.
            ASSERT_EQ(2u, run.entries) << label;
            EXPECT_EQ("(0,0,0)", Describe(run.result.palette[0])) << label;
            EXPECT_EQ("(255,255,255)", Describe(run.result.palette[1])) << label;
            EXPECT_EQ(0xFF, run.result.reserved[0]) << label;
            EXPECT_EQ(0xFF, run.result.reserved[1]) << label;
            EXPECT_EQ(c.indices, run.result.indices) << label;
        }
}

// Records a pruning: each pass and each merge, nodes named by level and centre.
class Recorder : public tvx::PruneTrace {
public:
    void Pass(std::uint32_t threshold, std::uint32_t counted) override {
        events.push_back("pass " + std::to_string(threshold) + " counted " + std::to_string(counted));
    }
    void Merged(const tvx::OctreeNode& n) override {
        events.push_back("merge " + std::to_string(n.level) + " " + std::to_string(n.centreBlue) + "," +
                         std::to_string(n.centreGreen) + "," + std::to_string(n.centreRed));
    }
    // Passes and merges share one list, so a merge made in the wrong pass shows up as well as one
    // out of order.
    std::vector<std::string> events;
};

// The pruning from weights sorted once merges the same nodes in the same
// order, pass for pass, as the passes that walk the tree.
TEST(OctreeQuantizer, PruningByWeightEqualsThePasses) {
    struct Page {
        const char* name;
        std::vector<Colour> pixels;
        int w, h;
    };
    Lcg rng(11);
    std::vector<Page> pages;
    pages.push_back({"uniform", RandomPixels(rng, 64 * 64, Spread::Uniform), 64, 64});
    pages.push_back({"clustered", RandomPixels(rng, 50 * 40, Spread::Clustered), 50, 40});
    // Up to 512 colours over 900 pixels give many nodes of equal weight, which tests the order
    // among ties.
    pages.push_back({"few values (equal weights)", RandomPixels(rng, 30 * 30, Spread::FewValues), 30, 30});
    // Greys 0 and 1 share a cell, so there are at most 255 leaves and the tree already fits a
    // count of 256. Both prunings are called all the same and have to agree there too.
    pages.push_back({"greys", RandomPixels(rng, 40 * 10, Spread::Greys), 40, 10});
    pages.push_back({"folded", WideRandomPixels(5, 384 * 384), 384, 384});
    std::size_t merges = 0;
    for (const Page& page : pages)
        for (int count : {2, 5, 16, 100, 256}) {
            Buffers buffers(page.pixels, page.w, page.h);
            Recorder passes, byWeight;
            OctreeQuantizer a, b;
            // Both trees come from the same pixels through the same steps, so a later difference
            // points to the pruning.
            for (auto* q : {&a, &b}) {
                q->SetUp(count, false, false, true);
                ASSERT_TRUE(
                    q->Prepare(buffers.source.data(), page.w, page.h, buffers.destination.data(), buffers.table));
                ASSERT_TRUE(q->Build());
            }
            a.trace = &passes;
            b.trace = &byWeight;
            a.PruneByPasses();
            ASSERT_TRUE(tvx::PruneByWeight(b));
            const std::string label = std::string(page.name) + " count " + std::to_string(count);
            ASSERT_EQ(passes.events, byWeight.events) << label;
            EXPECT_EQ(a.threshold, b.threshold) << label;
            EXPECT_EQ(a.smallest, b.smallest) << label;
            EXPECT_EQ(a.nodesInUse, b.nodesInUse) << label;
            // Adds the pass lines as well as the merges.
            merges += passes.events.size();
            ColourEntry tableA[256], tableB[256];
            // Prepare gave both quantisers the same table. Each now gets its own, as otherwise the
            // second palette would overwrite the first and the comparison would prove nothing.
            a.table = tableA;
            b.table = tableB;
            ASSERT_EQ(a.AssignPalette(), b.AssignPalette()) << label;
            // The local tables are not initialised, so the comparison has to stop at the entries
            // in use.
            EXPECT_EQ(0, std::memcmp(tableA, tableB, sizeof(ColourEntry) * a.entries)) << label;
        }
    EXPECT_GT(merges, 1000u);  // the pages really were pruned
}

TEST(OctreeQuantizer, RunsOutOfNodeMemoryAsNoPalette) {
    const auto pixels = WideRandomPixels(9, 64 * 64);
    Buffers buffers(pixels, 64, 64);
    for (int allowed : {0, 1, 3}) {
        OctreeQuantizer q;
        q.SetUp(256, false, false, true);
        // Limits the allocations from here on, after SetUp. With 0, 1 or 3 allowed, Run has to end
        // with no entries.
        tvx::MemFailAfter(allowed);
        const std::uint32_t entries =
            q.Run(buffers.source.data(), 64, 64, buffers.destination.data(), buffers.table, 256);
        // Lifted at once, since the limit does not belong to q and would reach whatever runs next.
        tvx::MemFailAfter(-1);
        EXPECT_EQ(0u, entries) << allowed << " allocations allowed";
    }
}

// Without its work memory the dithering leaves the destination alone, and
// the run maps the pixels plainly instead.
TEST(OctreeQuantizer, DitheringWithoutMemoryFallsBackToPlainMapping) {
    Lcg rng(4);
    const auto pixels = RandomPixels(rng, 20 * 10, Spread::Uniform);
    Buffers buffers(pixels, 20, 10);
    OctreeQuantizer q;
    q.SetUp(16, true, false, true);
    // The steps are called one by one, up to the search tree, so that memory can be cut off just
    // before Dither.
    ASSERT_TRUE(q.Prepare(buffers.source.data(), 20, 10, buffers.destination.data(), buffers.table));
    ASSERT_TRUE(q.Build());
    q.Reduce();
    ASSERT_GT(q.AssignPalette(), 1u);
    ASSERT_TRUE(q.BuildSearchTree());
    tvx::MemFailAfter(0);
    const bool dithered = q.Dither();
    tvx::MemFailAfter(-1);
    EXPECT_FALSE(dithered);
    // The buffer began as zeros, so a nonzero byte would be a written index.
    for (std::uint8_t b : buffers.destination) EXPECT_EQ(0, b);
}

}  // namespace
