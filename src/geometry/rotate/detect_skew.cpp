// The profile works on a copy of the picture stored column by column, so
// that one column's contribution to the line sums is a run of consecutive
// sums: column x adds its pixel of row y to line y - o[x]. Columns with the
// same o[x] are added up first in 16-bit sums (255 x 257 fits), then added
// to the 32-bit line sums, which are folded into 64-bit totals every 2^24
// columns.
#include "geometry/rotate/detect_skew.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

#include "geometry/rotate/rounded_trig.h"
#include "geometry/sse2_bytes.h"

namespace tvx {

namespace {

constexpr std::int32_t kGroupLimit = 257;      // columns per 16-bit sum
// 2^24 columns of 255 add up to 4278190080, just below 2^32, so a 32-bit line sum cannot wrap
// within a block.
constexpr std::int32_t kColumnBlock = 1 << 24;  // columns per 32-bit sum

// out[x * height + y] = pixel (x, y) XOR mask, through 16 x 16 blocks.
void TransposeInto(std::int32_t width, std::int32_t height, const std::uint8_t* pixels, std::int32_t stride,
                   std::uint8_t mask, std::uint8_t* out) {
    const std::size_t h = static_cast<std::size_t>(height);
    const auto row = [&](std::int32_t y) { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); };
    const __m128i flip = _mm_set1_epi8(static_cast<char>(mask));
    std::int32_t y = 0;
    for (; y + 16 <= height; y += 16) {
        std::int32_t x = 0;
        for (; x + 16 <= width; x += 16) {
            __m128i block[16];
            for (int i = 0; i < 16; ++i) block[i] = _mm_xor_si128(sse2::Load(row(y + i) + x), flip);
            // After the transpose block[k] holds 16 consecutive rows of column x + k, which is one
            // contiguous piece of that column in the output.
            sse2::Transpose16x16(block);
            for (int k = 0; k < 16; ++k) sse2::Store(out + static_cast<std::size_t>(x + k) * h + static_cast<std::size_t>(y), block[k]);
        }
        // Columns beyond the last full block of 16, for the same 16 rows.
        for (; x < width; ++x)
            for (int i = 0; i < 16; ++i)
                out[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(y + i)] =
                    static_cast<std::uint8_t>(row(y + i)[x] ^ mask);
    }
    // Rows beyond the last full band of 16, one pixel at a time over the whole width.
    for (; y < height; ++y) {
        const std::uint8_t* in = row(y);
        for (std::int32_t x = 0; x < width; ++x)
            out[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(in[x] ^ mask);
    }
}

// sums[y] += column[y] for y < count.
void AddBytes(const std::uint8_t* column, std::size_t count, std::uint32_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t y = 0;
    for (; y + 16 <= count; y += 16) {
        const __m128i v = sse2::Load(column + y);
        // Interleaving with zero widens without sign, first to 16 and then to 32 bits, and the
        // four parts keep the order of the rows.
        const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
        const __m128i parts[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k) {
            auto* at = reinterpret_cast<__m128i*>(sums + y + 4 * k);
            _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), parts[k]));
        }
    }
    for (; y < count; ++y) sums[y] += column[y];
}

// group[y] += column[y] (16-bit).
void AddBytesTo16(const std::uint8_t* column, std::size_t count, std::uint16_t* group) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t y = 0;
    for (; y + 16 <= count; y += 16) {
        const __m128i v = sse2::Load(column + y);
        auto* at = reinterpret_cast<__m128i*>(group + y);
        // This addition wraps silently, so the caller must zero the group first and add at most
        // kGroupLimit columns to it.
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), _mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(at + 1, _mm_add_epi16(_mm_loadu_si128(at + 1), _mm_unpackhi_epi8(v, zero)));
    }
    for (; y < count; ++y) group[y] = static_cast<std::uint16_t>(group[y] + column[y]);
}

// sums[y] += group[y].
void AddGroup(const std::uint16_t* group, std::size_t count, std::uint32_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t y = 0;
    for (; y + 8 <= count; y += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + y));
        auto* at = reinterpret_cast<__m128i*>(sums + y);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), _mm_unpacklo_epi16(v, zero)));
        _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), _mm_unpackhi_epi16(v, zero)));
    }
    for (; y < count; ++y) sums[y] += group[y];
}

}  // namespace

ResultCode SkewProfile::Prepare(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                std::int32_t stride) {
    // An empty picture is stored as width 0, which Score answers with 0.0 before it touches a
    // buffer.
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width_ ? height : 0;
    inverted_ = false;
    if (!width_) return kOk;
    // Score needs at most width + height lines, because it caps the shift at the width. The
    // buffers therefore fit every angle and are allocated once.
    const std::uint64_t lines = static_cast<std::uint64_t>(width_) + static_cast<std::uint64_t>(height_) + 1;
    if (!columns_.Allocate(static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_)) ||
        !sums_.Allocate(lines) || !totals_.Allocate(lines) || !group_.Allocate(static_cast<std::uint64_t>(height_)))
        return OutOfMemory;
    // The mean level, taken with a real division.
    std::uint64_t sum = 0;
    for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        const __m128i zero = _mm_setzero_si128();
        std::int32_t x = 0;
        __m128i acc = zero;
        // The sum of absolute differences against zero adds each half of the register into its own
        // 64-bit lane, so a row of any length fits.
        for (; x + 16 <= width_; x += 16) acc = _mm_add_epi64(acc, _mm_sad_epu8(sse2::Load(row + x), zero));
        std::uint64_t lanes[2];
        std::memcpy(lanes, &acc, sizeof lanes);
        sum += lanes[0] + lanes[1];
        for (; x < width_; ++x) sum += row[x];
    }
    const double mean = std::trunc(static_cast<double>(sum) / (static_cast<double>(width_) * height_) + 0.5);
    // A mostly light picture is stored inverted, so that its dark pixels carry the large values.
    // The mean is rounded first: 128.4 becomes 128 and stays as it is, 128.5 becomes 129 and is
    // inverted.
    inverted_ = mean > 128.0;
    TransposeInto(width_, height_, pixels, stride, inverted_ ? 0xFF : 0x00, columns_.data());
    return kOk;
}

// Shears the picture by the angle, sums the pixels along each sheared line and returns the sum of
// squared differences between neighbouring lines. Lines that run along the rows of the content
// alternate between full and empty and score high, while a blurred profile scores low. The work
// buffers belong to the profile and are cleared here, so calls do not depend on each other but
// must not overlap on one profile.
double SkewProfile::Score(double degrees) {
    if (!width_) return 0.0;
    const double t = RoundedTan(DegreesToRadians(degrees));
    const double w = static_cast<double>(width_);
    // The largest shift of a column, in lines. With width 100 and t = 0.05, e is 5, the lines run
    // from -5 to height - 1, and firstLine is -5.
    std::int64_t e = static_cast<std::int64_t>(std::trunc(w * std::fabs(t) + 0.5));
    if (e > width_) e = width_;
    const std::size_t lines = static_cast<std::size_t>(e) + static_cast<std::size_t>(height_);
    const std::int64_t firstLine = t >= 0.0 ? -e : 0;
    const std::size_t h = static_cast<std::size_t>(height_);
    std::memset(totals_.data(), 0, lines * sizeof(std::uint64_t));

    for (std::int32_t block = 0; block < width_; block += kColumnBlock) {
        const std::int32_t blockEnd = width_ - block > kColumnBlock ? block + kColumnBlock : width_;
        std::memset(sums_.data(), 0, lines * sizeof(std::uint32_t));
        std::int32_t x = block;
        while (x < blockEnd) {
            // The shift shrinks towards the right edge. In the same example column 0 has offset 5
            // and starts at index 0, while column 99 has offset 0 and starts at index 5.
            const std::int64_t offset = static_cast<std::int64_t>(std::trunc((w - x) * t + 0.5));
            // Columns up to `end` share the offset.
            std::int32_t end = x + 1;
            // With t = 0.05 a run is about 20 columns long. With t = 0 all columns share one
            // offset, and only the group limit ends a run.
            while (end < blockEnd && end - x < kGroupLimit &&
                   static_cast<std::int64_t>(std::trunc((w - end) * t + 0.5)) == offset)
                ++end;
            const std::int64_t first = -offset - firstLine;  // the line of row 0
            // Once e is capped at the width, a steep angle can shift a column outside the counted
            // lines. Such a run is left out as a whole, which keeps the additions inside the
            // buffer.
            if (first >= 0 && static_cast<std::uint64_t>(first) + h <= lines) {
                std::uint32_t* sums = sums_.data() + first;
                // One or two columns go straight into the 32-bit sums, as clearing a group and
                // adding it afterwards would cost more than it saves.
                if (end - x < 3) {
                    for (std::int32_t c = x; c < end; ++c) AddBytes(columns_.data() + static_cast<std::size_t>(c) * h, h, sums);
                } else {
                    std::memset(group_.data(), 0, h * sizeof(std::uint16_t));
                    for (std::int32_t c = x; c < end; ++c)
                        AddBytesTo16(columns_.data() + static_cast<std::size_t>(c) * h, h, group_.data());
                    AddGroup(group_.data(), h, sums);
                }
            }
            x = end;
        }
        // Emptying the 32-bit sums into the totals after each block is what allows them to start
        // again from zero.
        for (std::size_t k = 0; k < lines; ++k) totals_[k] += sums_[k];
    }

    // A line takes at most one pixel from each column, so dividing by width * 255 brings every
    // entry into 0 to 1. Entries 0, 1, 0 score 2, and equal entries score 0.
    const double scale = w * 255.0;
    double score = 0.0;
    double previous = static_cast<double>(totals_[0]) / scale;
    for (std::size_t k = 1; k < lines; ++k) {
        const double entry = static_cast<double>(totals_[k]) / scale;
        const double d = entry - previous;
        score += d * d;
        previous = entry;
    }
    return score;
}

// Searches for the angle with the highest score, first in whole degrees and then in halving steps
// around the best one. When preparing fails, degrees stays 0.0 and the code is returned.
ResultCode DetectSkew(std::int32_t width, std::int32_t height, const std::uint8_t* pixels, std::int32_t stride,
                      double& degrees) {
    degrees = 0.0;
    SkewProfile profile;
    const ResultCode prepared = profile.Prepare(width, height, pixels, stride);
    if (prepared != kOk) return prepared;
    double best = 0.0, bestScore = 0.0;
    for (int a = -30; a <= 30; ++a) {
        const double score = profile.Score(a);
        // The strict comparison keeps the first of equal scores, and leaves 0.0 when no angle
        // scores above zero, as with an empty picture.
        if (score > bestScore) {
            best = a;
            bestScore = score;
        }
    }
    // Six rounds, with steps from 0.5 down to 0.015625. They can move the result by at most
    // 0.984375 degrees from the whole degree found above.
    for (double step = 0.5; step >= 0.01; step /= 2) {
        // Both neighbours are measured from this fixed centre, even if the lower one has just
        // become the best. The upper one must then beat that new score.
        const double centre = best;
        const double below = profile.Score(centre - step);
        if (below > bestScore) {
            best = centre - step;
            bestScore = below;
        }
        const double above = profile.Score(centre + step);
        if (above > bestScore) {
            best = centre + step;
            bestScore = above;
        }
    }
    degrees = best;
    return kOk;
}

}  // namespace tvx
