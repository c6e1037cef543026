// The weights of linear filtering along one direction: n output positions
// from a source of L samples.
//
// In single precision, in this order: s = n / L; enlarging (s >= 1) reach
// r = 1 and filter scale f = 1, reducing r = 1 / s and f = s; a window of
// 2 ceil(r) + 1 samples. Output i is centred on c = i x (1 / s), the product
// with the rounded reciprocal. It takes source samples left = max(0,
// floor(c - r)) to right = min(ceil(c + r), L - 1), left moved on by one when
// that is wider than the window; sample k weighs (1 - d) x f with
// d = |(c - k) x f| when d < 1, else 0. The weights are summed left to right
// and, when the sum is above 0, each is multiplied by 1 / sum.
//
// A weight is 0 exactly when d >= 1, and adding 0 x p to a sum of
// non-negative products leaves it as it is, so the samples of weight 0 at
// either end are dropped: each output keeps the run of samples from `first`
// on with a weight above 0 (none when every weight is 0).
//
// Storage: the weights of four neighbouring outputs are interleaved, sample t
// of output i at ((i / 4) x span + t) x 4 + i % 4, and every output has `span`
// entries (the longest run), the ones past its own run 0. Past the last
// output the table is padded to a multiple of four with outputs of no weight
// at source 0, so that kernels can work on four outputs at a time.
//
// Blocks, built on request where the four outputs of a group share a short
// window of samples (enlarging): for group g, the samples from BlockFirst(g)
// on, sample m of the window weighing Block(g, m)[k] in output 4g + k, 0
// outside that output's run. Summed over m in ascending order, each output
// adds products of 0 (which are +0) before and after its own run, so its sum
// is the same as over its run.
#pragma once

#include <cstdint>

namespace tvx {

// The filter's reach for n outputs from L samples, both at least 1.
struct FilterReach {
    float scale;        // s
    float reach;        // r
    float filterScale;  // f
    float step;         // 1 / s, the distance between two output centres
    std::uint64_t window;
};
FilterReach ReachOf(std::int32_t outputs, std::int32_t samples);

class Contributions {
public:
    Contributions() = default;
    ~Contributions();
    Contributions(const Contributions&) = delete;
    Contributions& operator=(const Contributions&) = delete;

    // The most bytes Build can ask for, computed in 64 bits.
    static std::uint64_t BytesBound(std::int32_t outputs, std::int32_t samples);
    // False when memory is short (the object is then empty). Computes inside
    // a FloatModeScope of its own.
    bool Build(std::int32_t outputs, std::int32_t samples);

    std::int32_t Outputs() const { return outputs_; }
    // Outputs rounded up to a multiple of 4.
    std::int32_t PaddedOutputs() const { return (outputs_ + 3) & ~3; }
    std::int32_t Span() const { return span_; }
    std::int32_t First(std::int32_t i) const { return first_[i]; }
    std::int32_t Count(std::int32_t i) const { return count_[i]; }
    float Weight(std::int32_t i, std::int32_t t) const { return weights_[Slot(i, t)]; }
    // The four interleaved weights of sample t of outputs 4g .. 4g + 3.
    const float* Group(std::int32_t g, std::int32_t t) const {
        return weights_ +
               (static_cast<std::uint32_t>(g) * static_cast<std::uint32_t>(span_) + static_cast<std::uint32_t>(t)) * 4u;
    }

    // Builds the blocks when every group's window is at most Span() + 4
    // samples; false when it is wider or memory is short (there are then no
    // blocks, and the table is as it was).
    bool BuildBlocks();
    bool HasBlocks() const { return blocks_ != nullptr; }
    // Samples of the windows (the widest group's).
    std::int32_t BlockSpan() const { return blockSpan_; }
    std::int32_t BlockFirst(std::int32_t g) const { return blockFirst_[g]; }
    const float* Block(std::int32_t g, std::int32_t m) const {
        return blocks_ + (static_cast<std::uint32_t>(g) * static_cast<std::uint32_t>(blockSpan_) +
                          static_cast<std::uint32_t>(m)) *
                             4u;
    }

private:
    std::uint32_t Slot(std::int32_t i, std::int32_t t) const {
        return (static_cast<std::uint32_t>(i >> 2) * static_cast<std::uint32_t>(span_) +
                static_cast<std::uint32_t>(t)) *
                   4u +
               static_cast<std::uint32_t>(i & 3);
    }
    void Release();

    std::int32_t outputs_ = 0;
    std::int32_t span_ = 0;
    std::int32_t* first_ = nullptr;
    std::int32_t* count_ = nullptr;
    float* weights_ = nullptr;
    std::int32_t blockSpan_ = 0;
    std::int32_t* blockFirst_ = nullptr;
    float* blocks_ = nullptr;
};

}  // namespace tvx
