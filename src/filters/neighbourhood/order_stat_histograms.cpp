// The order statistic of any radius through sliding histograms.
//
// Each channel of the padded copy is worked on in vertical stripes of output
// columns. A stripe keeps, for each padded column it reads, the histogram of
// the column's 2r + 1 window rows in 16 coarse and 256 fine counts; moving to
// the next row takes one value out and puts one in. Along a row the window's
// coarse counts take one column in and one out (16 counts each way); the
// search finds the coarse bucket of the k-th value and then that bucket's 16
// fine counts, which are brought up to date only on entering the bucket: by
// the columns that came and went since its last visit, or from the window's
// columns when that is cheaper. No step depends on the radius, and a
// stripe's histograms stay in the cache while it works down a band of rows.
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

    // Output row y of the stripe's columns x0 .. x0 + n - 1, one channel.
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
            std::int32_t b = 0;
            while (below + coarse[b] < rank_) below += coarse[b++];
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
            std::uint32_t remaining = rank_ - below;
            std::int32_t i = 0;
            while (bucket[i] < remaining) remaining -= bucket[i++];
            const std::int32_t m = b * 16 + i, value = centre[3 * x];
            const std::int32_t distance = value > m ? value - m : m - value;
            out[3 * x] = static_cast<std::uint8_t>(distance <= threshold_ ? value : m);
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
