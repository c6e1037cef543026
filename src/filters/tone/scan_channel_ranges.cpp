// ScanChannelRanges: each channel's lowest and highest value. Rows of at
// least 16 pixels go 48 bytes (three registers) a step through SSE2 byte
// minima and maxima; a row starts with a pixel, so byte i of register r
// always holds channel (16 r + i) mod 3, and the registers are folded into
// the three channels once, after the last row.
#include <emmintrin.h>

#include "filters/tone/tone_kernels.h"
#include "frame/sse2_bytes.h"

namespace tvx {

namespace {

class RangeScan {
public:
    RangeScan() {
        for (int r = 0; r < 3; ++r) {
            low_[r] = _mm_set1_epi8(-1);
            high_[r] = _mm_setzero_si128();
        }
    }

    void Row(const std::uint8_t* p, std::int32_t triples) {
        // Accumulators in locals for the row, so that they stay in registers.
        __m128i low0 = low_[0], low1 = low_[1], low2 = low_[2];
        __m128i high0 = high_[0], high1 = high_[1], high2 = high_[2];
        std::int32_t x = 0;
        for (; x + 16 <= triples; x += 16, p += 48) {
            const __m128i a = sse2::Load(p), b = sse2::Load(p + 16), c = sse2::Load(p + 32);
            low0 = _mm_min_epu8(low0, a);
            high0 = _mm_max_epu8(high0, a);
            low1 = _mm_min_epu8(low1, b);
            high1 = _mm_max_epu8(high1, b);
            low2 = _mm_min_epu8(low2, c);
            high2 = _mm_max_epu8(high2, c);
        }
        low_[0] = low0, low_[1] = low1, low_[2] = low2;
        high_[0] = high0, high_[1] = high1, high_[2] = high2;
        for (; x < triples; ++x, p += 3)
            for (int c = 0; c < 3; ++c) Note(c, p[c]);
    }

    ColourRanges Result() {
        alignas(16) std::uint8_t low[16], high[16];
        for (int r = 0; r < 3; ++r) {
            _mm_store_si128(reinterpret_cast<__m128i*>(low), low_[r]);
            _mm_store_si128(reinterpret_cast<__m128i*>(high), high_[r]);
            for (int i = 0; i < 16; ++i) {
                ChannelRange& range = channel_[(16 * r + i) % 3];
                if (low[i] < range.min) range.min = low[i];
                if (high[i] > range.max) range.max = high[i];
            }
        }
        ColourRanges ranges;
        ranges.blue = channel_[0];
        ranges.green = channel_[1];
        ranges.red = channel_[2];
        return ranges;
    }

private:
    void Note(int c, std::uint8_t v) {
        if (v < channel_[c].min) channel_[c].min = v;
        if (v > channel_[c].max) channel_[c].max = v;
    }

    // Minima start at 255 and maxima at 0, so registers that saw no step
    // fold into nothing.
    __m128i low_[3], high_[3];
    ChannelRange channel_[3];  // blue, green, red
};

}  // namespace

ResultCode ScanChannelRanges(const ColourRows& rows, ColourRanges& ranges, ProgressFunction progress, void* context) {
    const std::uint32_t height = static_cast<std::uint32_t>(rows.height);
    if (!progress(1, height, context)) return Cancelled;
    RangeScan scan;
    const std::size_t pitch = 3 * static_cast<std::size_t>(rows.width) + static_cast<std::size_t>(rows.skip);
    const std::uint8_t* row = rows.data;
    for (std::uint32_t y = 0; y < height; ++y, row += pitch) {
        scan.Row(row, rows.width);
        if (!progress(2, y + 1, context)) return Cancelled;
    }
    ranges = scan.Result();
    progress(3, height, context);
    return kOk;
}

}  // namespace tvx
