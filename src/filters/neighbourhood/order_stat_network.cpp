// The order statistic of radius 1, the 4th smallest of each 3 x 3 window,
// through a selection network on 16 bytes at a time.
//
// Each padded column of three window rows is first sorted into low, middle
// and high. The window's three columns then form a 3 x 3 block sorted down
// each column; sorting its rows as well would give a block sorted both ways
// whose corner holds the smallest value, and the 4th smallest is then the
// median of the five cells next to that corner in order (row 0 columns 1
// and 2, row 1 columns 0 and 1, row 2 column 0). Only those five are formed:
//   row 0: median and maximum of the lows; row 1: minimum and median of the
//   middles; row 2: minimum of the highs;
// and, from the order those five are known to have among each other, their
// median is med3(max(r0 median, r1 minimum), min(r0 maximum, r1 median),
// r2 minimum). Min and max are exact, so the bytes are those of the
// definition.
#include <emmintrin.h>

#include <cstdint>

#include "filters/neighbourhood/order_statistic.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

template <typename V, typename Min, typename Max>
inline V Median3(V a, V b, V c, Min min, Max max) {
    return max(min(a, b), min(max(a, b), c));
}

// The 4th smallest of the window whose sorted columns are (lo, mid, hi)
// at positions p, p + 3 and p + 6; works on bytes or on 16-byte vectors.
template <typename Lo, typename Mid, typename Hi, typename Min, typename Max>
inline auto FourthOfNine(Lo lo, Mid mid, Hi hi, Min min, Max max) {
    const auto la = lo(0), lb = lo(3), lc = lo(6);
    const auto ma = mid(0), mb = mid(3), mc = mid(6);
    const auto ha = hi(0), hb = hi(3), hc = hi(6);
    const auto lowMedian = Median3(la, lb, lc, min, max);
    const auto lowMax = max(max(la, lb), lc);
    const auto midMin = min(min(ma, mb), mc);
    const auto midMedian = Median3(ma, mb, mc, min, max);
    const auto highMin = min(min(ha, hb), hc);
    return Median3(max(lowMedian, midMin), min(lowMax, midMedian), highMin, min, max);
}

class NetworkRows final : public OrderStatRows {
public:
    NetworkRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride, std::int32_t threshold)
        : padded_(padded), pixels_(pixels), stride_(stride), threshold_(threshold) {}
    ~NetworkRows() override { MemFree(sorted_); }

    bool Allocate() {
        // Three rows of sorted columns, each with room for a 16-byte block
        // read past its end.
        sorted_ = static_cast<std::uint8_t*>(MemAlloc(3 * (padded_.RowBytes() + 16)));
        return sorted_ != nullptr;
    }

    void Rows(std::int32_t first, std::int32_t last) override {
        const std::size_t paddedBytes = padded_.RowBytes(), outBytes = static_cast<std::size_t>(padded_.Width()) * 3;
        std::uint8_t* lo = sorted_;
        std::uint8_t* mid = lo + paddedBytes + 16;
        std::uint8_t* hi = mid + paddedBytes + 16;
        for (std::int32_t y = first; y < last; ++y) {
            SortColumns(padded_.Row(y), padded_.Row(y + 1), padded_.Row(y + 2), paddedBytes, lo, mid, hi);
            const std::uint8_t* centre = padded_.Row(y + 1) + 3;
            std::uint8_t* out = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
            if (outBytes < 16) {
                for (std::size_t i = 0; i < outBytes; ++i) {
                    const std::uint8_t m =
                        FourthOfNine([&](int d) { return lo[i + d]; }, [&](int d) { return mid[i + d]; },
                                     [&](int d) { return hi[i + d]; }, ByteMin, ByteMax);
                    const std::uint8_t v = centre[i];
                    out[i] = (v > m ? v - m : m - v) <= threshold_ ? v : m;
                }
                continue;
            }
            const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold_));
            for (std::size_t at = 0;;) {
                if (at + 16 > outBytes) at = outBytes - 16;
                const __m128i m =
                    FourthOfNine([&](int d) { return Load(lo + at + d); }, [&](int d) { return Load(mid + at + d); },
                                 [&](int d) { return Load(hi + at + d); }, VectorMin, VectorMax);
                const __m128i v = Load(centre + at);
                const __m128i distance = _mm_or_si128(_mm_subs_epu8(v, m), _mm_subs_epu8(m, v));
                const __m128i keep = _mm_cmpeq_epi8(_mm_min_epu8(distance, limit), distance);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                                 _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, m)));
                if (at + 16 >= outBytes) break;
                at += 16;
            }
        }
    }

private:
    static std::uint8_t ByteMin(std::uint8_t a, std::uint8_t b) { return a < b ? a : b; }
    static std::uint8_t ByteMax(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }
    static __m128i VectorMin(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static __m128i VectorMax(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    static __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

    // Each byte position of three padded rows sorted into lo <= mid <= hi.
    static void SortColumns(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::size_t bytes,
                            std::uint8_t* lo, std::uint8_t* mid, std::uint8_t* hi) {
        std::size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            const __m128i x = Load(a + i), y = Load(b + i), z = Load(c + i);
            const __m128i low = _mm_min_epu8(x, y), high = _mm_max_epu8(x, y);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + i), _mm_min_epu8(low, z));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + i), _mm_max_epu8(high, z));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + i), _mm_max_epu8(low, _mm_min_epu8(high, z)));
        }
        for (; i < bytes; ++i) {
            const std::uint8_t low = ByteMin(a[i], b[i]), high = ByteMax(a[i], b[i]);
            lo[i] = ByteMin(low, c[i]);
            hi[i] = ByteMax(high, c[i]);
            mid[i] = ByteMax(low, ByteMin(high, c[i]));
        }
    }

    const PaddedCopy& padded_;
    std::uint8_t* pixels_;
    std::int32_t stride_, threshold_;
    std::uint8_t* sorted_ = nullptr;
};

}  // namespace

OrderStatRows* NewNetworkRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride,
                              std::int32_t threshold) {
    auto* rows = new NetworkRows(padded, pixels, stride, threshold);
    if (rows && !rows->Allocate()) {
        delete rows;
        return nullptr;
    }
    return rows;
}

}  // namespace tvx
