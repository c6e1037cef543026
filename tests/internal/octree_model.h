// A plain model of the octree colour reduction, written from its definition
// one step at a time and without shortcuts: the weights added pixel by pixel,
// child indices from centre comparisons, a tree walk per pruning pass, the
// nearest search as a walk over the parent's subtree, means in double
// precision. Tests compare the library's quantiser with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace octreemodel {

struct Colour {
    int blue, green, red;
};

struct Node {
    int parent = 0;
    // An index here counts only while its bit in mask is set. Merging clears the bit and leaves
    // the old index behind.
    int children[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int childIndex = 0;
    int level = 0;
    unsigned mask = 0;
    int centre[3] = {128, 128, 128};  // blue, green, red
    // During the build this is the number of pixels that passed through the node, shifted left by
    // its level's shift. Assign overwrites it with the palette index in nodes that hold pixels, so
    // no pruning pass can follow Assign.
    std::uint32_t weight = 0;
    std::uint32_t pixels = 0;
    std::uint64_t sums[3] = {0, 0, 0};
};

struct Result {
    std::vector<std::uint8_t> indices;  // width x height, rows top first
    std::vector<Colour> palette;        // the entries in use
    std::vector<int> reserved;          // their reserved bytes
    std::uint32_t folds = 0;
    std::uint32_t leaves = 0;  // counted by the build
};

class Model {
public:
    Model(int count, bool dither, bool blackAndWhite, bool nearest)
        : count_(count), dither_(dither), bw_(blackAndWhite), nearest_(nearest) {}

    // pixels: width x height colours, rows top first.
    Result Run(const std::vector<Colour>& pixels, int width, int height) {
        width_ = width;
        height_ = height;
        pixels_ = &pixels;
        Result result;
        depth_ = count_ < 8 ? count_ : 8;
        const std::uint32_t n = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);
        int significant = 0;
        while (significant < 32 && (static_cast<std::uint64_t>(n) >> significant) != 0) ++significant;
        // Shallower nodes weigh more, and the sum still fits 32 bits. For 143 pixels significant
        // is 8, so the shift is 23 at level 1 and 16 at level 8, and a level 1 weight is at most
        // 143 << 23, below 2^31.
        for (int level = 0; level <= 8; ++level) shift_[level] = std::max(0, 32 - significant - level);
        nodes_.assign(1, Node());
        nodes_[0].parent = 0;
        // The root is its own parent and must never merge. Thresholds start at 1 and later come
        // from smallest_, at most 0xFFFFFFFE, so they stay below this weight.
        nodes_[0].weight = 0xFFFFFFFFu;
        inUse_ = 1;
        leaves_ = 0;

        for (const Colour& c : pixels) {
            // Checked before a pixel is added, which may itself create up to depth_ nodes. Fold
            // finds the deepest level by depth_, so the decrement has to come after it.
            if (inUse_ > 266817) {
                Fold(0);
                --depth_;
                ++result.folds;
            }
            int node = 0;
            for (int level = 1; level <= depth_; ++level) {
                const int i = IndexAt(node, c);
                if (!(nodes_[node].mask & (1u << i))) {
                    Node child;
                    child.parent = node;
                    child.childIndex = i;
                    child.level = level;
                    // At level 1 this is 64, so the children centre on 64 or 192. At level 8 it is
                    // 0 and the node keeps its parent's centre, which decides nothing as such a
                    // node has no children.
                    const int h = (1 << (8 - level)) >> 1;
                    const int bit[3] = {i & 1, (i >> 1) & 1, (i >> 2) & 1};
                    for (int k = 0; k < 3; ++k) child.centre[k] = nodes_[node].centre[k] + (bit[k] ? h : -h);
                    nodes_.push_back(child);
                    nodes_[node].children[i] = static_cast<int>(nodes_.size()) - 1;
                    nodes_[node].mask |= 1u << i;
                    ++inUse_;
                    // Counts leaves as they are made. Fold does not lower it.
                    if (level == depth_) ++leaves_;
                }
                node = nodes_[node].children[i];
                nodes_[node].weight += 1u << shift_[level];
            }
            nodes_[node].pixels += 1;
            nodes_[node].sums[0] += static_cast<std::uint64_t>(c.blue);
            nodes_[node].sums[1] += static_cast<std::uint64_t>(c.green);
            nodes_[node].sums[2] += static_cast<std::uint64_t>(c.red);
        }

        result.leaves = leaves_;
        if (leaves_ > static_cast<std::uint32_t>(count_)) {
            threshold_ = 1;
            for (;;) {
                smallest_ = 0xFFFFFFFEu;
                counted_ = 0;
                Pass(0);
                passes.push_back({threshold_, counted_});
                // A merging pass counts a node and then also the parent that took its pixels, so
                // counted_ can exceed what is left. smallest_ includes merged nodes, so the next
                // pass runs with the same threshold, merges nothing and counts exactly.
                if (counted_ <= static_cast<std::uint32_t>(count_)) break;
                threshold_ = smallest_;
            }
        }

        palette_.clear();
        Assign(0);
        result.palette = palette_;
        result.reserved.assign(palette_.size(), 0);
        result.indices.assign(pixels.size(), 0);
        if (palette_.empty()) return result;

        const bool twoTone = count_ == 2 && bw_;
        if (twoTone && palette_.size() == 1) {
            const bool light = Grey(palette_[0]) >= 128;
            result.palette = {{0, 0, 0}, {255, 255, 255}};
            result.reserved = {0xFF, 0xFF};
            result.indices.assign(pixels.size(), light ? 1 : 0);
            return result;
        }
        bool flip = false;
        if (twoTone) {
            // Equal greys flip too, so entry 1 then counts as the darker. With flip set, black
            // sits in entry 1 while the pixels are mapped, and the XOR below turns the indices
            // round to fit the fixed order of black, white.
            flip = !(Grey(palette_[0]) < Grey(palette_[1]));
            palette_[flip ? 1 : 0] = {0, 0, 0};
            palette_[flip ? 0 : 1] = {255, 255, 255};
        }
        if (dither_) {
            Dither(result.indices);
        } else {
            for (std::size_t p = 0; p < pixels.size(); ++p) {
                const Colour& c = pixels[p];
                const int stop = Descend(c);
                // For a colour of the page the descent ends at the node that took its pixels, so
                // weight is a palette index there. Two-tone pages need this direct way, because
                // palette_ already holds black and white instead of the page's means.
                result.indices[p] = static_cast<std::uint8_t>(
                    twoTone || !nearest_ ? static_cast<int>(nodes_[stop].weight) : Nearest(stop, c));
            }
        }
        if (twoTone) {
            if (flip)
                for (std::uint8_t& i : result.indices) i ^= 1;
            result.palette = {{0, 0, 0}, {255, 255, 255}};
            result.reserved = {0xFF, 0xFF};
        } else {
            result.palette = palette_;
        }
        return result;
    }

    struct PassRecord {
        std::uint32_t threshold, counted;
    };
    std::vector<PassRecord> passes;

private:
    // The factors add up to 1024, so a grey v, v, v gives exactly v.
    static int Grey(const Colour& c) { return (306 * c.red + 601 * c.green + 117 * c.blue) >> 10; }

    int IndexAt(int node, const Colour& c) const {
        const Node& n = nodes_[node];
        // The comparison is strict: at the root 128 goes to the lower half and 129 to the upper.
        return (c.red > n.centre[2] ? 4 : 0) + (c.green > n.centre[1] ? 2 : 0) + (c.blue > n.centre[0] ? 1 : 0);
    }

    void MergeIntoParent(int node) {
        Node& n = nodes_[node];
        Node& p = nodes_[n.parent];
        p.mask &= ~(1u << n.childIndex);
        p.pixels += n.pixels;
        for (int k = 0; k < 3; ++k) p.sums[k] += n.sums[k];
        --inUse_;
    }

    void Fold(int node) {
        for (int i = 0; i < 8; ++i)
            if (nodes_[node].mask & (1u << i)) Fold(nodes_[node].children[i]);
        if (nodes_[node].level == depth_) MergeIntoParent(node);
    }

    // Children come first, so a node is counted with the pixels they have just handed up. A child
    // never weighs more than its parent, so a node that merges has already lost its children.
    void Pass(int node) {
        for (int i = 0; i < 8; ++i)
            if (nodes_[node].mask & (1u << i)) Pass(nodes_[node].children[i]);
        if (nodes_[node].pixels != 0) ++counted_;
        if (nodes_[node].weight < smallest_) smallest_ = nodes_[node].weight;
        if (nodes_[node].weight <= threshold_) MergeIntoParent(node);
    }

    void Assign(int node) {
        for (int i = 0; i < 8; ++i)
            if (nodes_[node].mask & (1u << i)) Assign(nodes_[node].children[i]);
        Node& n = nodes_[node];
        if (n.pixels == 0) return;
        n.weight = static_cast<std::uint32_t>(palette_.size());
        int mean[3];
        for (int k = 0; k < 3; ++k)
            mean[k] = static_cast<int>(std::floor((static_cast<double>(n.sums[k]) + std::floor(n.pixels / 2.0)) /
                                                  static_cast<double>(n.pixels)));
        palette_.push_back({mean[0], mean[1], mean[2]});
    }

    int Descend(const Colour& c) const {
        int node = 0;
        for (;;) {
            const int i = IndexAt(node, c);
            if (!(nodes_[node].mask & (1u << i))) return node;
            node = nodes_[node].children[i];
        }
    }

    // Post-order with a strict comparison: on equal distances the lowest palette index wins.
    void Search(int node, const Colour& c, long& best, int& bestIndex) const {
        for (int i = 0; i < 8; ++i)
            if (nodes_[node].mask & (1u << i)) Search(nodes_[node].children[i], c, best, bestIndex);
        const Node& n = nodes_[node];
        if (n.pixels == 0) return;
        const Colour& e = palette_[n.weight];
        const long d = static_cast<long>(e.red - c.red) * (e.red - c.red) +
                       static_cast<long>(e.green - c.green) * (e.green - c.green) +
                       static_cast<long>(e.blue - c.blue) * (e.blue - c.blue);
        if (best < 0 || d < best) {
            best = d;
            bestIndex = static_cast<int>(n.weight);
        }
    }

    // Looks through the subtree of the parent, which for the root is the root itself. The stop
    // node holds pixels or leads to nodes that do, so an entry is always found.
    int Nearest(int stop, const Colour& c) const {
        long best = -1;
        int index = -1;
        Search(nodes_[stop].parent, c, best, index);
        return index;
    }

    void Dither(std::vector<std::uint8_t>& indices) const {
        // The key is the top six bits of each channel, 64 x 64 x 64 cells. The first adjusted
        // colour in a cell fixes the index for later ones, so the result depends on the order of
        // the pixels.
        std::vector<int> cache(1 << 18, -1);
        // One spare cell at each end takes the error pushed past the row's edge. No pixel picks it
        // up.
        std::vector<std::vector<int>> rows(2, std::vector<int>(static_cast<std::size_t>(width_ + 2) * 3, 0));
        auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
        for (int y = 0; y < height_; ++y) {
            std::vector<int>& cur = rows[y % 2];
            std::vector<int>& nxt = rows[(y + 1) % 2];
            const int dir = y % 2 == 0 ? -1 : 1;
            for (int step = 0; step < width_; ++step) {
                const int x = dir < 0 ? width_ - 1 - step : step;
                const Colour& s = (*pixels_)[static_cast<std::size_t>(y) * width_ + x];
                const int src[3] = {s.blue, s.green, s.red};
                int v[3];
                for (int k = 0; k < 3; ++k) {
                    const double e = cur[(x + 1) * 3 + k];
                    // Errors are kept in sixteenths. Adding 8 and then truncating towards zero is
                    // not symmetric: 8 gives 1, but -23 gives 0 and -24 gives -1.
                    v[k] = clamp(src[k] + static_cast<int>(std::trunc((e + 8.0) / 16.0)));
                }
                const Colour adjusted{v[0], v[1], v[2]};
                const int key = (v[0] >> 2) * 4096 + (v[1] >> 2) * 64 + (v[2] >> 2);
                if (cache[key] < 0) cache[key] = Nearest(Descend(adjusted), adjusted);
                const int index = cache[key];
                indices[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(index);
                const Colour& e = palette_[index];
                const int pal[3] = {e.blue, e.green, e.red};
                for (int k = 0; k < 3; ++k) {
                    const int err = v[k] - pal[k];
                    // Cleared once used, because this row serves as the next one after the step
                    // down and has to start from zero.
                    cur[(x + 1) * 3 + k] = 0;
                    cur[(x + 1 + dir) * 3 + k] += 7 * err;
                    nxt[(x + 1 - dir) * 3 + k] += 3 * err;
                    nxt[(x + 1) * 3 + k] += 5 * err;
                    nxt[(x + 1 + dir) * 3 + k] += err;
                }
            }
        }
    }

    int count_;
    bool dither_, bw_, nearest_;
    int width_ = 0, height_ = 0;
    const std::vector<Colour>* pixels_ = nullptr;
    int depth_ = 8;
    int shift_[9] = {};
    std::vector<Node> nodes_;
    std::uint32_t inUse_ = 0, leaves_ = 0;
    std::uint32_t threshold_ = 0, smallest_ = 0, counted_ = 0;
    std::vector<Colour> palette_;
};

}  // namespace octreemodel
