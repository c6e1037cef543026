#include "geometry/scale/contributions.h"

#include <cstdint>

#include "geometry/scale/float_mode.h"
#include "geometry/scale/scale_memory.h"

namespace tvx {

namespace {

// floor(x) and ceil(x) cut to 0 .. limit, for limits below 2^31. Only SSE
// conversions from and to 32 bits are used: i386 code converts 64-bit
// integers on the x87 unit, whose rounding and exception masks are the
// host's. The comparisons are made in double, where both sides are exact.
std::int32_t FloorWithin(float x, std::int32_t limit) {
    if (!(x > 0.0f)) return 0;
    if (static_cast<double>(x) >= static_cast<double>(limit)) return limit;
    return static_cast<std::int32_t>(x);  // a positive value truncates to its floor
}
std::int32_t CeilWithin(float x, std::int32_t limit) {
    if (!(x > 0.0f)) return 0;
    if (static_cast<double>(x) >= static_cast<double>(limit)) return limit;
    const auto t = static_cast<std::int32_t>(x);
    return static_cast<double>(t) < static_cast<double>(x) ? t + 1 : t;
}

// 2 ceil(r) + 1. A reach of 2^30 or more makes a window wider than any run
// of samples can be: it stands as 2^32 + 1.
std::uint64_t WindowOf(float reach) {
    constexpr std::int32_t kWide = 1 << 30;
    if (static_cast<double>(reach) >= kWide) return (std::uint64_t{1} << 32) + 1u;
    return 2u * static_cast<std::uint64_t>(CeilWithin(reach, kWide)) + 1u;
}

float Magnitude(float x) { return x < 0.0f ? -x : x; }

// The samples output i may take, before the ends of weight 0 are dropped.
struct SampleRange {
    std::int64_t left, right;  // right < left: none
};

// left = max(0, floor(c - r)) and right = min(ceil(c + r), L - 1); a left
// at L or beyond stands as L, which leaves the range empty all the same.
SampleRange RangeOf(const FilterReach& reach, float centre, std::int32_t samples) {
    std::int64_t left = FloorWithin(centre - reach.reach, samples);
    const std::int64_t right = CeilWithin(centre + reach.reach, samples - 1);
    if (right >= left && static_cast<std::uint64_t>(right - left + 1) > reach.window) ++left;
    return {left, right};
}

// d = |(c - k) x f|. Sample indexes lie below 2^31: converted from 32 bits
// they go through SSE, under the scope's rounding (from 64 bits, i386 code
// converts on the x87 unit, whose rounding control is the host's).
float DistanceOf(const FilterReach& reach, float centre, std::int32_t k) {
    return Magnitude((centre - static_cast<float>(k)) * reach.filterScale);
}

// The run of samples of weight above 0 inside the range.
SampleRange WeightedRun(const FilterReach& reach, float centre, SampleRange range) {
    while (range.left <= range.right && DistanceOf(reach, centre, static_cast<std::int32_t>(range.left)) >= 1.0f)
        ++range.left;
    while (range.right >= range.left && DistanceOf(reach, centre, static_cast<std::int32_t>(range.right)) >= 1.0f)
        --range.right;
    return range;
}

// The float computations run out of line, inside the caller's scope.
[[gnu::noinline]] FilterReach ComputeReach(std::int32_t outputs, std::int32_t samples) {
    FilterReach reach;
    reach.scale = static_cast<float>(outputs) / static_cast<float>(samples);
    if (reach.scale >= 1.0f) {
        reach.reach = 1.0f;
        reach.filterScale = 1.0f;
    } else {
        reach.reach = 1.0f / reach.scale;
        reach.filterScale = reach.scale;
    }
    reach.step = 1.0f / reach.scale;
    reach.window = WindowOf(reach.reach);
    return reach;
}

// Pass 1: first and count of every output; returns the longest run.
[[gnu::noinline]] std::int32_t FindRuns(const FilterReach& reach, std::int32_t outputs, std::int32_t samples,
                                        std::int32_t* first, std::int32_t* count) {
    std::int32_t span = 0;
    for (std::int32_t i = 0; i < outputs; ++i) {
        const float centre = static_cast<float>(i) * reach.step;
        const SampleRange run = WeightedRun(reach, centre, RangeOf(reach, centre, samples));
        const std::int32_t n = run.right >= run.left ? static_cast<std::int32_t>(run.right - run.left + 1) : 0;
        first[i] = n > 0 ? static_cast<std::int32_t>(run.left) : 0;
        count[i] = n;
        if (n > span) span = n;
    }
    return span;
}

// Pass 2: the weights of every run, summed left to right and normalised.
// Inside a run d < 1 throughout: d falls towards the centre and rises after
// it, and both ends of the run are below 1.
[[gnu::noinline]] void FillWeights(const FilterReach& reach, std::int32_t outputs, const std::int32_t* first,
                                   const std::int32_t* count, std::int32_t span, float* weights) {
    for (std::int32_t i = 0; i < outputs; ++i) {
        const float centre = static_cast<float>(i) * reach.step;
        float* w = weights + (static_cast<std::uint32_t>(i >> 2) * static_cast<std::uint32_t>(span)) * 4u +
                   static_cast<std::uint32_t>(i & 3);
        float sum = 0.0f;
        for (std::int32_t t = 0; t < count[i]; ++t) {
            const float d = DistanceOf(reach, centre, first[i] + t);
            const float weight = (1.0f - d) * reach.filterScale;
            w[4 * t] = weight;
            sum += weight;
        }
        if (sum > 0.0f) {
            const float normal = 1.0f / sum;
            for (std::int32_t t = 0; t < count[i]; ++t) w[4 * t] *= normal;
        }
    }
}

std::uint64_t PaddedCount(std::int32_t outputs) { return (static_cast<std::uint64_t>(outputs) + 3u) & ~3ull; }

}  // namespace

FilterReach ReachOf(std::int32_t outputs, std::int32_t samples) {
    FloatModeScope mode;
    return ComputeReach(outputs, samples);
}

std::uint64_t Contributions::BytesBound(std::int32_t outputs, std::int32_t samples) {
    if (outputs < 1 || samples < 1) return 0;
    const std::uint64_t padded = PaddedCount(outputs);
    const FilterReach reach = ReachOf(outputs, samples);
    const std::uint64_t runs = SizeProduct(padded, 2 * sizeof(std::int32_t));
    const std::uint64_t weights = SizeProduct(SizeProduct(padded, reach.window), sizeof(float));
    return SizeSum(runs, weights);
}

Contributions::~Contributions() { Release(); }

void Contributions::Release() {
    MemFree(first_);
    MemFree(count_);
    MemFree(weights_);
    MemFree(blockFirst_);
    MemFree(blocks_);
    first_ = count_ = blockFirst_ = nullptr;
    weights_ = blocks_ = nullptr;
    outputs_ = span_ = blockSpan_ = 0;
}

bool Contributions::BuildBlocks() {
    if (!weights_ || blocks_) return blocks_ != nullptr;
    const std::int32_t groups = PaddedOutputs() / 4;
    auto* firsts = static_cast<std::int32_t*>(
        AllocateBlock(SizeProduct(static_cast<std::uint32_t>(groups), sizeof(std::int32_t))));
    if (!firsts) return false;
    // Each group's window: from the first sample of its outputs that have a
    // run to the last; outputs without one (and the padding) add nothing.
    std::int32_t widest = 1;
    for (std::int32_t g = 0; g < groups; ++g) {
        std::int64_t low = INT64_MAX, high = 0;
        for (std::int32_t i = 4 * g; i < 4 * g + 4 && i < outputs_; ++i) {
            if (count_[i] == 0) continue;
            if (first_[i] < low) low = first_[i];
            if (first_[i] + static_cast<std::int64_t>(count_[i]) > high) high = first_[i] + count_[i];
        }
        firsts[g] = low == INT64_MAX ? 0 : static_cast<std::int32_t>(low);
        if (low != INT64_MAX && high - low > widest) widest = static_cast<std::int32_t>(high - low);
    }
    if (widest > span_ + 4) {
        MemFree(firsts);
        return false;
    }
    auto* blocks = static_cast<float*>(AllocateBlock(SizeProduct(
        SizeProduct(static_cast<std::uint32_t>(groups), static_cast<std::uint32_t>(widest)), 4 * sizeof(float))));
    if (!blocks) {
        MemFree(firsts);
        return false;
    }
    for (std::int32_t i = 0; i < outputs_; ++i)
        for (std::int32_t t = 0; t < count_[i]; ++t) {
            const std::int32_t g = i >> 2, m = first_[i] + t - firsts[g];
            blocks[(static_cast<std::uint32_t>(g) * static_cast<std::uint32_t>(widest) +
                    static_cast<std::uint32_t>(m)) *
                       4u +
                   static_cast<std::uint32_t>(i & 3)] = Weight(i, t);
        }
    blockFirst_ = firsts;
    blocks_ = blocks;
    blockSpan_ = widest;
    return true;
}

bool Contributions::Build(std::int32_t outputs, std::int32_t samples) {
    Release();
    if (outputs < 1 || samples < 1) return false;
    const std::uint64_t padded = PaddedCount(outputs);
    first_ = static_cast<std::int32_t*>(AllocateBlock(SizeProduct(padded, sizeof(std::int32_t))));
    count_ = static_cast<std::int32_t*>(AllocateBlock(SizeProduct(padded, sizeof(std::int32_t))));
    if (!first_ || !count_) {
        Release();
        return false;
    }
    FloatModeScope mode;
    const FilterReach reach = ComputeReach(outputs, samples);
    // Every output has at least one entry, so that kernels can always read
    // sample 0 of a run.
    std::int32_t span = FindRuns(reach, outputs, samples, first_, count_);
    if (span < 1) span = 1;
    weights_ = static_cast<float*>(
        AllocateBlock(SizeProduct(SizeProduct(padded, static_cast<std::uint64_t>(span)), sizeof(float))));
    if (!weights_) {
        Release();
        return false;
    }
    FillWeights(reach, outputs, first_, count_, span, weights_);
    outputs_ = outputs;
    span_ = span;
    return true;
}

}  // namespace tvx
