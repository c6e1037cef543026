// The order statistic of any radius through sliding histograms.
//
// Each channel of the padded copy is worked on in vertical stripes of output
// columns. A stripe keeps, for each padded column it reads, the histogram of
// the column's 2r + 1 window rows in 16 coarse and 256 fine counts; moving to
// the next row takes one value out and puts one in. Along a row the window's
// coarse counts take one column in and one out (16 counts each way); the
// search finds the coarse bucket of the k-th value (keeping it, with the
// count of values below it, from pixel to pixel while the window allows)
// and then the value among that bucket's 16 fine counts, which are brought
// up to date only for the buckets the search enters: by the columns that
// came and went since the last visit, or from the window's columns when
// that is cheaper. No step depends on the radius, and a stripe's histograms
// stay in the cache while it works down a band of rows.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "filters/neighbourhood/order_statistic.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

struct ColumnHistogram {
    std::uint16_t coarse[16];
    std::uint16_t fine[256];
};

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// window[0..15] += in[0..15] - out[0..15], and window[0..15] += in[0..15],
// for window counts of 16 bits (windows of up to 65535 pixels) and 32 bits.
inline void Slide(std::uint16_t* window, const std::uint16_t* in, const std::uint16_t* out) {
    for (int h = 0; h < 16; h += 8)
        Store(window + h, _mm_add_epi16(Load(window + h), _mm_sub_epi16(Load(in + h), Load(out + h))));
}
inline void Add(std::uint16_t* window, const std::uint16_t* in) {
    for (int h = 0; h < 16; h += 8) Store(window + h, _mm_add_epi16(Load(window + h), Load(in + h)));
}
inline void Slide(std::uint32_t* window, const std::uint16_t* in, const std::uint16_t* out) {
    for (int h = 0; h < 16; h += 8) {
        const __m128i difference = _mm_sub_epi16(Load(in + h), Load(out + h));
        const __m128i sign = _mm_srai_epi16(difference, 15);
        Store(window + h, _mm_add_epi32(Load(window + h), _mm_unpacklo_epi16(difference, sign)));
        Store(window + h + 4, _mm_add_epi32(Load(window + h + 4), _mm_unpackhi_epi16(difference, sign)));
    }
}
inline void Add(std::uint32_t* window, const std::uint16_t* in) {
    const __m128i zero = _mm_setzero_si128();
    for (int h = 0; h < 16; h += 8) {
        const __m128i counts = Load(in + h);
        Store(window + h, _mm_add_epi32(Load(window + h), _mm_unpacklo_epi16(counts, zero)));
        Store(window + h + 4, _mm_add_epi32(Load(window + h + 4), _mm_unpackhi_epi16(counts, zero)));
    }
}

// kBefore.lanes[i]: 16 lanes of 16 bits, 1 in the lanes before i, 0 from i
// on; a table built by the compiler.
struct BeforeTable {
    alignas(16) std::int16_t lanes[17][16];
};
constexpr BeforeTable MakeBeforeTable() {
    BeforeTable table{};
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j < 16; ++j) table.lanes[i][j] = j < i ? 1 : 0;
    return table;
}
constexpr BeforeTable kBefore = MakeBeforeTable();

// The sum of the 16 counts' steps in the lanes before i.
inline std::int32_t HorizontalSum(__m128i v);
inline std::int32_t StepsBefore(std::int32_t i, __m128i low, __m128i high) {
    const __m128i* mask = reinterpret_cast<const __m128i*>(kBefore.lanes[i]);
    return HorizontalSum(
        _mm_add_epi32(_mm_madd_epi16(low, _mm_load_si128(mask)), _mm_madd_epi16(high, _mm_load_si128(mask + 1))));
}

inline std::int32_t HorizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

// The first of 16 counts at which their running total reaches `rank` (1 to
// their sum), and the total before it. 16-bit counts: running totals,
// compared all at once; 32-bit counts: one by one.
inline std::int32_t FindRank(const std::uint16_t* counts, std::uint32_t rank, std::uint32_t& before) {
    __m128i low = Load(counts), high = Load(counts + 8);
    low = _mm_add_epi16(low, _mm_slli_si128(low, 2));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 2));
    low = _mm_add_epi16(low, _mm_slli_si128(low, 4));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 4));
    low = _mm_add_epi16(low, _mm_slli_si128(low, 8));
    high = _mm_add_epi16(high, _mm_slli_si128(high, 8));
    const __m128i lowTotal = _mm_shufflehi_epi16(low, 0xFF);
    high = _mm_add_epi16(high, _mm_unpackhi_epi64(lowTotal, lowTotal));
    // Unsigned 16-bit "total >= rank" as a signed "total ^ 0x8000 > (rank - 1) ^ 0x8000".
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i limit = _mm_set1_epi16(static_cast<short>((rank - 1) ^ 0x8000u));
    const int reached = _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(_mm_xor_si128(low, sign), limit),
                                                          _mm_cmpgt_epi16(_mm_xor_si128(high, sign), limit)));
    const std::int32_t index = __builtin_ctz(static_cast<unsigned>(reached));
    alignas(16) std::uint16_t totals[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(totals), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(totals + 8), high);
    before = index ? totals[index - 1] : 0;
    return index;
}
inline std::int32_t FindRank(const std::uint32_t* counts, std::uint32_t rank, std::uint32_t& before) {
    std::uint32_t total = 0;
    std::int32_t index = 0;
    while (total + counts[index] < rank) total += counts[index++];
    before = total;
    return index;
}

template <typename Count>
class HistogramRows final : public OrderStatRows {
public:
    HistogramRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride, std::int32_t threshold)
        : padded_(padded),
          pixels_(pixels),
          stride_(stride),
          threshold_(threshold),
          radius_(padded.Radius()),
          span_(2 * padded.Radius() + 1),
          rank_(OrderStatRank(padded.Radius())),
          stripeWidth_(padded.Radius() <= 64 ? 512 : 1024),
          stripes_((padded.Width() + stripeWidth_ - 1) / stripeWidth_),
          columnsPerStripe_(static_cast<std::size_t>(stripeWidth_) + 2 * static_cast<std::size_t>(radius_)) {}
    ~HistogramRows() override { MemFree(columns_); }

    bool Allocate() {
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(stripes_) * 3 * columnsPerStripe_ * sizeof(ColumnHistogram);
        if (bytes > std::numeric_limits<std::size_t>::max() / 2) return false;
        columns_ = static_cast<ColumnHistogram*>(MemAlloc(static_cast<std::size_t>(bytes)));
        return columns_ != nullptr;
    }

    void Rows(std::int32_t first, std::int32_t last) override {
        for (std::int32_t s = 0; s < stripes_; ++s) {
            const std::int32_t x0 = s * stripeWidth_;
            const std::int32_t n = padded_.Width() - x0 < stripeWidth_ ? padded_.Width() - x0 : stripeWidth_;
            for (std::int32_t channel = 0; channel < 3; ++channel) {
                ColumnHistogram* columns = columns_ + (static_cast<std::size_t>(s) * 3 + channel) * columnsPerStripe_;
                for (std::int32_t y = first; y < last; ++y) {
                    if (y == 0)
                        Fill(columns, x0, n, channel);
                    else
                        MoveDown(columns, x0, n, channel, y);
                    if constexpr (sizeof(Count) == 2)
                        SweepRunning(columns, x0, n, channel, y);
                    else
                        Sweep(columns, x0, n, channel, y);
                }
            }
        }
    }

private:
    // The column histograms of output row 0: padded rows 0 to 2r.
    void Fill(ColumnHistogram* columns, std::int32_t x0, std::int32_t n, std::int32_t channel) const {
        const std::int32_t count = n + 2 * radius_;
        for (std::int32_t row = 0; row < span_; ++row) {
            const std::uint8_t* p = padded_.Row(row) + static_cast<std::size_t>(x0) * 3 + channel;
            for (std::int32_t j = 0; j < count; ++j) {
                const std::uint8_t v = p[3 * j];
                ++columns[j].fine[v];
                ++columns[j].coarse[v >> 4];
            }
        }
    }

    // From the window rows of output row y - 1 to those of row y.
    void MoveDown(ColumnHistogram* columns, std::int32_t x0, std::int32_t n, std::int32_t channel,
                  std::int32_t y) const {
        const std::int32_t count = n + 2 * radius_;
        const std::uint8_t* out = padded_.Row(y - 1) + static_cast<std::size_t>(x0) * 3 + channel;
        const std::uint8_t* in = padded_.Row(y + 2 * radius_) + static_cast<std::size_t>(x0) * 3 + channel;
        for (std::int32_t j = 0; j < count; ++j) {
            const std::uint8_t leaving = out[3 * j], entering = in[3 * j];
            ColumnHistogram& column = columns[j];
            --column.fine[leaving];
            --column.coarse[leaving >> 4];
            ++column.fine[entering];
            ++column.coarse[entering >> 4];
        }
    }

    // Output row y of the stripe's columns x0 .. x0 + n - 1, one channel,
    // searching every pixel's coarse bucket afresh (32-bit window counts).
    void Sweep(const ColumnHistogram* columns, std::int32_t x0, std::int32_t n, std::int32_t channel,
               std::int32_t y) const {
        alignas(16) Count coarse[16] = {};
        alignas(16) Count fine[16][16];
        std::int32_t visited[16];  // the column at which each bucket's fine counts were right
        for (std::int32_t b = 0; b < 16; ++b) visited[b] = -span_;
        for (std::int32_t j = 0; j < span_; ++j) Add(coarse, columns[j].coarse);

        const std::uint8_t* centre = padded_.Row(y + radius_) + (static_cast<std::size_t>(x0) + radius_) * 3 + channel;
        std::uint8_t* out = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                            static_cast<std::size_t>(x0) * 3 + channel;
        for (std::int32_t x = 0; x < n; ++x) {
            if (x > 0) Slide(coarse, columns[x + 2 * radius_].coarse, columns[x - 1].coarse);
            std::uint32_t below = 0;
            const std::int32_t b = FindRank(coarse, rank_, below);
            Count* bucket = fine[b];
            const std::size_t offset = static_cast<std::size_t>(b) * 16;
            const std::int32_t gap = x - visited[b];
            if (2 * gap > span_) {
                std::memset(bucket, 0, sizeof fine[b]);
                for (std::int32_t j = x; j < x + span_; ++j) Add(bucket, columns[j].fine + offset);
            } else {
                for (std::int32_t j = visited[b] + 1; j <= x; ++j)
                    Slide(bucket, columns[j + 2 * radius_].fine + offset, columns[j - 1].fine + offset);
            }
            visited[b] = x;
            std::uint32_t inBucket = 0;
            const std::int32_t m = b * 16 + FindRank(bucket, rank_ - below, inBucket), value = centre[3 * x];
            const std::int32_t distance = value > m ? value - m : m - value;
            out[3 * x] = static_cast<std::uint8_t>(distance <= threshold_ ? value : m);
        }
    }

    // Sweep for 16-bit window counts with a running count: the search keeps
    // its coarse bucket b from pixel to pixel with the number of window
    // values below b's first value, which each column that comes and goes
    // changes by its counts below b. Only when the k-th value leaves b are
    // the coarse counts walked and the new bucket's fine counts brought up
    // to date; within the bucket the running totals of its 16 fine counts
    // are compared all at once.
    void SweepRunning(const ColumnHistogram* columns, std::int32_t x0, std::int32_t n, std::int32_t channel,
                      std::int32_t y) const {
        alignas(16) std::uint16_t coarse[16];
        alignas(16) std::uint16_t fine[16][16];
        std::int32_t visited[16];
        for (std::int32_t b = 0; b < 16; ++b) visited[b] = -span_;
        __m128i coarseLow = _mm_setzero_si128(), coarseHigh = _mm_setzero_si128();
        for (std::int32_t j = 0; j < span_; ++j) {
            coarseLow = _mm_add_epi16(coarseLow, Load(columns[j].coarse));
            coarseHigh = _mm_add_epi16(coarseHigh, Load(columns[j].coarse + 8));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(coarse), coarseLow);
        _mm_store_si128(reinterpret_cast<__m128i*>(coarse + 8), coarseHigh);

        // Brings bucket b's fine counts to the window at column x.
        auto update = [&](std::int32_t b, std::int32_t x) {
            const std::size_t offset = static_cast<std::size_t>(b) * 16;
            if (2 * (x - visited[b]) > span_) {
                std::memset(fine[b], 0, sizeof fine[b]);
                for (std::int32_t j = x; j < x + span_; ++j) Add(fine[b], columns[j].fine + offset);
            } else {
                for (std::int32_t j = visited[b] + 1; j <= x; ++j)
                    Slide(fine[b], columns[j + 2 * radius_].fine + offset, columns[j - 1].fine + offset);
            }
            visited[b] = x;
        };
        std::uint32_t belowBucket = 0, inBucket = 0;
        std::int32_t b = FindRank(coarse, rank_, belowBucket);
        update(b, 0);
        std::int32_t i = FindRank(fine[b], rank_ - belowBucket, inBucket);

        const std::uint8_t* centre = padded_.Row(y + radius_) + (static_cast<std::size_t>(x0) + radius_) * 3 + channel;
        std::uint8_t* out = pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_) +
                            static_cast<std::size_t>(x0) * 3 + channel;
        for (std::int32_t x = 0;;) {
            const std::int32_t m = b * 16 + i, value = centre[3 * x];
            const std::int32_t distance = value > m ? value - m : m - value;
            out[3 * x] = static_cast<std::uint8_t>(distance <= threshold_ ? value : m);
            if (++x == n) break;

            const ColumnHistogram& in = columns[x + 2 * radius_];
            const ColumnHistogram& gone = columns[x - 1];
            const __m128i coarseLowStep = _mm_sub_epi16(Load(in.coarse), Load(gone.coarse));
            const __m128i coarseHighStep = _mm_sub_epi16(Load(in.coarse + 8), Load(gone.coarse + 8));
            coarseLow = _mm_add_epi16(coarseLow, coarseLowStep);
            coarseHigh = _mm_add_epi16(coarseHigh, coarseHighStep);
            _mm_store_si128(reinterpret_cast<__m128i*>(coarse), coarseLow);
            _mm_store_si128(reinterpret_cast<__m128i*>(coarse + 8), coarseHigh);
            const std::size_t offset = static_cast<std::size_t>(b) * 16;
            const __m128i fineLowStep = _mm_sub_epi16(Load(in.fine + offset), Load(gone.fine + offset));
            const __m128i fineHighStep = _mm_sub_epi16(Load(in.fine + offset + 8), Load(gone.fine + offset + 8));
            Store(fine[b], _mm_add_epi16(Load(fine[b]), fineLowStep));
            Store(fine[b] + 8, _mm_add_epi16(Load(fine[b] + 8), fineHighStep));
            visited[b] = x;
            // The values that came and went below b's first value: the
            // coarse steps' lanes before b, summed.
            belowBucket += static_cast<std::uint32_t>(StepsBefore(b, coarseLowStep, coarseHighStep));
            if (belowBucket >= rank_ || belowBucket + coarse[b] < rank_) {
                while (belowBucket >= rank_) belowBucket -= coarse[--b];
                while (belowBucket + coarse[b] < rank_) belowBucket += coarse[b++];
                update(b, x);
            }
            i = FindRank(fine[b], rank_ - belowBucket, inBucket);
        }
    }

    const PaddedCopy& padded_;
    std::uint8_t* pixels_;
    std::int32_t stride_, threshold_, radius_, span_;
    std::uint32_t rank_;
    std::int32_t stripeWidth_, stripes_;
    std::size_t columnsPerStripe_;
    ColumnHistogram* columns_ = nullptr;
};

template <typename Count>
OrderStatRows* NewRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride, std::int32_t threshold) {
    auto* rows = new HistogramRows<Count>(padded, pixels, stride, threshold);
    if (rows && !rows->Allocate()) {
        delete rows;
        return nullptr;
    }
    return rows;
}

}  // namespace

OrderStatRows* NewHistogramRows(const PaddedCopy& padded, std::uint8_t* pixels, std::int32_t stride,
                                std::int32_t threshold) {
    const std::uint32_t span = 2 * static_cast<std::uint32_t>(padded.Radius()) + 1;
    if (span * span <= 0xFFFFu) return NewRows<std::uint16_t>(padded, pixels, stride, threshold);
    return NewRows<std::uint32_t>(padded, pixels, stride, threshold);
}

}  // namespace tvx
