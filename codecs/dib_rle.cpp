/*
 * Expands 8-bit and 4-bit run-length streams into rows of one index byte per pixel. Decode takes
 * one command after another, cuts each run to the room left in the row and passes it to a fill or
 * copy helper. The position and the end flag live in the object, so a stream can be fed over
 * several calls. The destination is borrowed and must stay valid throughout them.
 */
#include "bmp_decode.h"

#include <emmintrin.h>

#include <cstring>

namespace tvx::codecs {

namespace {

std::uint32_t Min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// Runs are mostly short: they are written with a few overlapping stores
// instead of a library call, never touching a byte outside the run.
void FillRun(std::uint8_t* d, std::uint32_t n, std::uint8_t value) {
    if (n >= 16) {
        const __m128i pattern = _mm_set1_epi8(static_cast<char>(value));
        for (std::uint32_t i = 0; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), pattern);
        // The last store ends exactly at the run's end and may overlap the one before: 20 bytes
        // are written by stores at 0 and 4.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), pattern);
        return;
    }
    if (n >= 8) {
        // The multiplication repeats the byte eight times. For 11 bytes the two stores cover 0 to
        // 7 and 3 to 10.
        const std::uint64_t pattern = 0x0101010101010101ull * value;
        std::memcpy(d, &pattern, 8);
        std::memcpy(d + n - 8, &pattern, 8);
        return;
    }
    if (n >= 4) {
        const std::uint32_t pattern = 0x01010101u * value;
        std::memcpy(d, &pattern, 4);
        std::memcpy(d + n - 4, &pattern, 4);
        return;
    }
    // Three writes serve lengths 1 to 3, repeating a position for 1 and 2. Zero must be kept out,
    // since d[n - 1] would lie before the run; it occurs when the row is already full.
    if (n) {
        d[0] = value;
        d[n / 2] = value;
        d[n - 1] = value;
    }
}

// Reads stay within `n` bytes just as writes do, because the stream may end right after the run.
void CopyRun(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n) {
    if (n >= 16) {
        for (std::uint32_t i = 0; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
        return;
    }
    if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) d[i] = s[i];
}

// An encoded run of 4-bit pixels alternates the high and the low nibble.
void FillNibbles(std::uint8_t* d, std::uint32_t count, std::uint8_t value) {
    const std::uint8_t high = static_cast<std::uint8_t>(value >> 4), low = static_cast<std::uint8_t>(value & 0x0F);
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        d[i] = high;
        d[i + 1] = low;
    }
    // An odd run ends on the high nibble: value 0x5A with count 3 gives 5, 10, 5.
    if (count & 1) d[count - 1] = high;
}

void CopyNibbles(std::uint8_t* d, const std::uint8_t* s, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        d[i] = static_cast<std::uint8_t>(i & 1 ? s[i / 2] & 0x0F : s[i / 2] >> 4);
}

}  // namespace

RunLengthDecoder::RunLengthDecoder(bool fourBits, std::uint32_t width, std::uint32_t height,
                                   std::uint8_t* destination, std::size_t destinationStride)
    : fourBits_(fourBits), width_(width), height_(height), destination_(destination), stride_(destinationStride) {}

std::size_t RunLengthDecoder::Decode(const std::uint8_t* data, std::size_t size, bool final) {
    std::size_t i = 0;
    while (!Finished()) {
        // `i` moves past whole commands, so returning it here lets the caller offer the cut one
        // again. On the final piece the decoder is marked finished instead.
        if (size - i < 2) {
            ended_ = final;
            return i;
        }
        const std::uint32_t count = data[i], value = data[i + 1];
        std::uint8_t* row = destination_ + static_cast<std::size_t>(y_) * stride_;
        if (count != 0) {  // an encoded run
            // x_ is at most width_, so the subtraction cannot wrap. At x 8 of width 10 a run of 5
            // writes 2 pixels; the other 3 are dropped and do not continue on the next row.
            const std::uint32_t n = Min(count, width_ - x_);
            if (fourBits_)
                FillNibbles(row + x_, n, static_cast<std::uint8_t>(value));
            else
                FillRun(row + x_, n, static_cast<std::uint8_t>(value));
            x_ += n;
            i += 2;
            continue;
        }
        if (value == 0) {  // end of line
            x_ = 0;
            ++y_;
            i += 2;
            continue;
        }
        if (value == 1) {  // end of bitmap
            ended_ = true;
            return i + 2;
        }
        if (value == 2) {  // delta: right and down
            if (size - i < 4) {
                ended_ = final;
                return i;
            }
            const std::uint32_t dx = data[i + 2], dy = data[i + 3];
            // Comparing with the room left stops x_ at the width: from 90 of 100, a dx of 20 gives
            // 100.
            x_ = width_ - x_ < dx ? width_ : x_ + dx;
            y_ += dy;  // at most 255 past the height: decoding ends
            i += 4;
            continue;
        }
        // An absolute run of `value` pixels, padded to a whole word.
        const std::size_t bytes = fourBits_ ? (value + 1) / 2 : value;
        // A run of 5 pixels takes 5 bytes padded to 6 with 8 bits, and 3 bytes padded to 4 with 4
        // bits.
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        const std::size_t left = size - i - 2;
        if (left < padded && !final) return i;  // the rest of the run comes with the next piece
        const std::uint8_t* source = data + i + 2;
        const std::size_t present = bytes < left ? bytes : left;
        // With 4 bits each byte present gives two pixels, but the last nibble of an odd run is
        // filler: 3 bytes hold 6 nibbles, of which a run of 5 uses 5.
        const std::uint32_t available = fourBits_ ? Min(value, static_cast<std::uint32_t>(present * 2))
                                                  : static_cast<std::uint32_t>(present);
        const std::uint32_t n = Min(available, width_ - x_);
        if (fourBits_)
            CopyNibbles(row + x_, source, n);
        else
            CopyRun(row + x_, source, n);
        x_ += Min(value, width_ - x_);
        // Reached with the final piece alone. If just the pad byte is missing, the run has still
        // been drawn in full.
        if (left < padded) {
            ended_ = true;
            return size;
        }
        // The whole run is passed over even when the row's edge cut it, so that the next command
        // is read from its true start.
        i += 2 + padded;
    }
    return i;
}

}  // namespace tvx::codecs
