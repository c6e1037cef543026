#include "geometry/rotate/shear_lines.h"

#include <emmintrin.h>

#include <cstring>

namespace tvx {

namespace {

inline std::uint8_t Blend(std::uint32_t c, std::uint32_t p, std::uint32_t w) {
    return static_cast<std::uint8_t>(c - ((c * w) >> 16) + ((p * w) >> 16));
}

inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The blend of 8 channel values held as 16-bit lanes: _mm_mulhi_epu16 is
// exactly (x * w) >> 16 for 16-bit x and w, and the result stays in 0..255.
inline __m128i Blend16(__m128i c, __m128i p, __m128i w) {
    return _mm_add_epi16(_mm_sub_epi16(c, _mm_mulhi_epu16(c, w)), _mm_mulhi_epu16(p, w));
}

// 16 blended bytes; bytes equal to their predecessors come out unchanged,
// and a block where all are equal is stored as it is.
inline __m128i Blend128(__m128i c, __m128i p, __m128i wLow, __m128i wHigh) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, p)) == 0xFFFF) return c;
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = Blend16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(p, zero), wLow);
    const __m128i high = Blend16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(p, zero), wHigh);
    return _mm_packus_epi16(low, high);
}

}  // namespace

bool BackgroundRow::Prepare24(TableColour colour, std::int32_t pixels) {
    const std::size_t bytes = static_cast<std::size_t>(pixels > 1 ? pixels : 1) * 3;
    if (!row_.Allocate(bytes)) return false;
    std::uint8_t* row = row_.data();
    row[0] = colour.Blue();
    row[1] = colour.Green();
    row[2] = colour.Red();
    // Doubling: a few block copies instead of a loop per pixel.
    std::size_t filled = 3;
    while (filled < bytes) {
        const std::size_t chunk = filled < bytes - filled ? filled : bytes - filled;
        std::memcpy(row + filled, row, chunk);
        filled += chunk;
    }
    return true;
}

bool BackgroundRow::Prepare8(std::uint8_t value, std::int32_t pixels) {
    const std::size_t bytes = static_cast<std::size_t>(pixels > 1 ? pixels : 1);
    if (!row_.Allocate(bytes)) return false;
    std::memset(row_.data(), value, bytes);
    return true;
}

void BackgroundRow::Fill24(std::uint8_t* out, std::int32_t pixels) const {
    if (pixels > 0) std::memcpy(out, row_.data(), static_cast<std::size_t>(pixels) * 3);
}

void BackgroundRow::Fill8(std::uint8_t* out, std::int32_t pixels) const {
    if (pixels > 0) std::memset(out, row_[0], static_cast<std::size_t>(pixels));
}

void ColumnMoves::AddRun(std::int32_t x, std::int32_t shift) {
    if (runCount_ > 0 && runs_[static_cast<std::size_t>(runCount_ - 1)].shift == shift) {
        runs_[static_cast<std::size_t>(runCount_ - 1)].end = x + 1;
    } else {
        runs_[static_cast<std::size_t>(runCount_)] = Run{x, x + 1, shift};
        ++runCount_;
    }
}

bool ColumnMoves::PlanWhole(double factor, const ShearSpan& span, std::int32_t columns) {
    runCount_ = 0;
    if (!runs_.Allocate(static_cast<std::uint64_t>(columns))) return false;
    for (std::int32_t x = 0; x < columns; ++x) AddRun(x, WholeShift(factor, span, x));
    return true;
}

bool ColumnMoves::PlanSmooth(double factor, const ShearSpan& span, std::int32_t columns) {
    runCount_ = 0;
    if (!runs_.Allocate(static_cast<std::uint64_t>(columns)) ||
        !weights_.Allocate(static_cast<std::uint64_t>(columns) * 3 + 16))
        return false;
    for (std::int32_t x = 0; x < columns; ++x) {
        const SmoothShift s = SmoothShiftOf(factor, span, x);
        AddRun(x, s.whole);
        const auto w = static_cast<std::uint16_t>(s.weight);
        weights_[3 * static_cast<std::size_t>(x)] = w;
        weights_[3 * static_cast<std::size_t>(x) + 1] = w;
        weights_[3 * static_cast<std::size_t>(x) + 2] = w;
    }
    return true;
}

void BlendShiftedRow24(const std::uint8_t* in, std::int32_t width, std::uint8_t* out, std::uint32_t weight,
                       const std::uint8_t* background) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 3;
    if (weight == 0) {
        std::memcpy(out, in, bytes);
        return;
    }
    for (int ch = 0; ch < 3; ++ch) out[ch] = Blend(in[ch], background[ch], weight);
    std::size_t b = 3;
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
    for (; b + 16 <= bytes; b += 16) Store(out + b, Blend128(Load(in + b), Load(in + b - 3), w, w));
    for (; b < bytes; ++b) out[b] = Blend(in[b], in[b - 3], weight);
    for (int ch = 0; ch < 3; ++ch) out[bytes + ch] = Blend(background[ch], in[bytes - 3 + ch], weight);
}


namespace {

void FillBackground(const BackgroundRow& background, std::uint8_t* out, std::int32_t pixels, std::int32_t bytesPerPixel) {
    if (bytesPerPixel == 3) {
        background.Fill24(out, pixels);
    } else {
        background.Fill8(out, pixels);
    }
}

// Bytes [begin, end) of a row from `in` to `out`. Runs shorter than 16
// bytes are copied as 16 bytes when the row has room: the bytes beyond the
// run belong to the next runs, which are written after this one.
inline void CopyRun(std::uint8_t* out, const std::uint8_t* in, std::size_t begin, std::size_t end,
                    std::size_t rowBytes) {
    if (begin + 16 > rowBytes) {
        for (std::size_t b = begin; b < end; ++b) out[b] = in[b];
        return;
    }
    if (end - begin <= 16) {
        Store(out + begin, Load(in + begin));
        return;
    }
    std::size_t b = begin;
    for (; b + 16 < end; b += 16) Store(out + b, Load(in + b));
    Store(out + end - 16, Load(in + end - 16));
}

// The smooth blend of bytes [begin, end): current with previous at the
// per-byte weights, with the same room rule as CopyRun.
inline void BlendRun(std::uint8_t* out, const std::uint8_t* current, const std::uint8_t* previous,
                     const std::uint16_t* weights, std::size_t begin, std::size_t end, std::size_t rowBytes) {
    if (begin + 16 > rowBytes) {
        for (std::size_t b = begin; b < end; ++b) out[b] = Blend(current[b], previous[b], weights[b]);
        return;
    }
    const auto block = [&](std::size_t b) {
        const __m128i wLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + b));
        const __m128i wHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + b + 8));
        Store(out + b, Blend128(Load(current + b), Load(previous + b), wLow, wHigh));
    };
    if (end - begin <= 16) {
        block(begin);
        return;
    }
    std::size_t b = begin;
    for (; b + 16 < end; b += 16) block(b);
    block(end - 16);
}

constexpr std::int32_t kAhead = 6;

}  // namespace

bool WholeRows(const PixelArea& from, const PixelArea& to, double factor, const BackgroundRow& background,
               std::int32_t bytesPerPixel, ProgressFunction progress, void* context) {
    const std::int32_t rows = from.height;
    const ShearSpan span = ShearExtent(factor, rows);
    if (!progress(1, static_cast<std::uint32_t>(rows), context)) return false;
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::int32_t shift = WholeShift(factor, span, y);
        std::uint8_t* out = to.Row(y);
        // In place the row moves right within itself, then the background
        // goes in front of it.
        std::memmove(out + bpp * static_cast<std::size_t>(shift), from.Row(y), bpp * static_cast<std::size_t>(from.width));
        FillBackground(background, out, shift, bytesPerPixel);
        const std::int32_t end = shift + from.width;
        FillBackground(background, out + bpp * static_cast<std::size_t>(end), to.width - end, bytesPerPixel);
        if (!progress(2, static_cast<std::uint32_t>(y + 1), context)) return false;
    }
    return progress(3, static_cast<std::uint32_t>(rows), context) != 0;
}

bool WholeColumns(const PixelArea& from, const PixelArea& to, const ColumnMoves& moves,
                  const BackgroundRow& background, std::int32_t bytesPerPixel, LineBuffer<std::uint8_t>& rowBuffer,
                  ProgressFunction progress, void* context) {
    const bool inPlace = from.bits == to.bits;
    const std::uint32_t rows = static_cast<std::uint32_t>(to.height);
    if (!progress(1, rows, context)) return false;
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    const std::size_t rowBytes = bpp * static_cast<std::size_t>(from.width);
    // From the bottom up, as SmoothColumns.
    for (std::int32_t r = to.height - 1; r >= 0; --r) {
        // Row r of column x is row r - shift of the picture, or background.
        // Each run reads another row; the row it reads kAhead rows later is
        // fetched now, as no hardware prefetcher follows such a staircase.
        std::uint8_t* out = inPlace ? rowBuffer.data() : to.Row(r);
        const ColumnMoves::Run* run = moves.Runs();
        for (std::int32_t i = 0; i < moves.RunCount(); ++i, ++run) {
            const std::int32_t y = r - run->shift;
            const std::size_t begin = bpp * static_cast<std::size_t>(run->first);
            if (y - kAhead >= 0 && y - kAhead < from.height)
                _mm_prefetch(reinterpret_cast<const char*>(from.Row(y - kAhead) + begin), _MM_HINT_T0);
            const std::uint8_t* in = y >= 0 && y < from.height ? from.Row(y) : background.Pixel();
            CopyRun(out, in, begin, bpp * static_cast<std::size_t>(run->end), rowBytes);
        }
        if (inPlace) std::memcpy(to.Row(r), out, rowBytes);
        if (!progress(2, rows - static_cast<std::uint32_t>(r), context)) return false;
    }
    return progress(3, rows, context) != 0;
}

bool SmoothRows(const PixelArea& from, const PixelArea& to, double factor, const BackgroundRow& background,
                LineBuffer<std::uint8_t>& rowBuffer, ProgressFunction progress, void* context) {
    const bool inPlace = from.bits == to.bits;
    const std::int32_t rows = from.height;
    const ShearSpan span = ShearExtent(factor, rows);
    if (!progress(1, static_cast<std::uint32_t>(rows), context)) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(from.width) * 3;
    for (std::int32_t y = 0; y < rows; ++y) {
        const SmoothShift s = SmoothShiftOf(factor, span, y);
        const std::uint8_t* in = from.Row(y);
        std::uint8_t* out = to.Row(y);
        if (inPlace) {
            std::memcpy(rowBuffer.data(), in, rowBytes);
            in = rowBuffer.data();
        }
        BlendShiftedRow24(in, from.width, out + 3 * static_cast<std::size_t>(s.whole), s.weight, background.Pixel());
        background.Fill24(out, s.whole);
        const std::int32_t end = s.whole + from.width + (s.weight ? 1 : 0);
        background.Fill24(out + 3 * static_cast<std::size_t>(end), to.width - end);
        if (!progress(2, static_cast<std::uint32_t>(y + 1), context)) return false;
    }
    return progress(3, static_cast<std::uint32_t>(rows), context) != 0;
}

bool SmoothColumns(const PixelArea& from, const PixelArea& to, const ColumnMoves& moves,
                   const BackgroundRow& background, LineBuffer<std::uint8_t>& rowBuffer, ProgressFunction progress,
                   void* context) {
    const bool inPlace = from.bits == to.bits;
    const std::uint32_t rows = static_cast<std::uint32_t>(to.height);
    if (!progress(1, rows, context)) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(from.width) * 3;
    const std::uint8_t* backgroundRow = background.Pixel();
    const auto pictureRow = [&](std::int32_t y) { return y >= 0 && y < from.height ? from.Row(y) : backgroundRow; };
    // From the bottom up: row r reads rows r and above, so in place the rows
    // still to be read are never overwritten first; in place each row is
    // built in the row buffer, then copied.
    for (std::int32_t r = to.height - 1; r >= 0; --r) {
        // Row r of column x blends rows r - shift and r - shift - 1 of the
        // picture (background outside it); the row a run reads kAhead rows
        // later (further up) is fetched now.
        std::uint8_t* out = inPlace ? rowBuffer.data() : to.Row(r);
        const ColumnMoves::Run* run = moves.Runs();
        for (std::int32_t i = 0; i < moves.RunCount(); ++i, ++run) {
            const std::int32_t y = r - run->shift;
            const std::size_t begin = 3 * static_cast<std::size_t>(run->first);
            if (y - 1 - kAhead >= 0 && y - 1 - kAhead < from.height)
                _mm_prefetch(reinterpret_cast<const char*>(from.Row(y - 1 - kAhead) + begin), _MM_HINT_T0);
            BlendRun(out, pictureRow(y), pictureRow(y - 1), moves.ByteWeights(), begin,
                     3 * static_cast<std::size_t>(run->end), rowBytes);
        }
        if (inPlace) std::memcpy(to.Row(r), out, rowBytes);
        if (!progress(2, rows - static_cast<std::uint32_t>(r), context)) return false;
    }
    return progress(3, rows, context) != 0;
}

}  // namespace tvx
