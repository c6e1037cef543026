/*
 * Converts stored DIB pixels, one row per call, to 1-bit rows, index bytes or blue, green, red
 * triples. Setup must succeed first: it picks the row kind from depth, compression and masks, and
 * prepares three channels when the pixels are masked. DecodeRow then just follows that choice and
 * changes nothing in the decoder. It is given no buffer sizes, so the caller must make sure that
 * `count` pixels can be read and written.
 */
#include "dib_row_decoder.h"

#include <cstring>

#include "bmp_decode.h"

namespace tvx::codecs {

namespace {

// Uncompressed 16-bit pixels are 5-5-5; uncompressed 32-bit pixels are blue,
// green, red and an ignored fourth byte.
constexpr std::uint32_t kRgb555[3] = {0x7C00u, 0x03E0u, 0x001Fu};
// These masks fit a pixel loaded as a little-endian word, with blue in the lowest byte. Setup also
// compares bit-field masks with them.
constexpr std::uint32_t kBgrx[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};

// memcpy allows any alignment, which a pixel's address need not have.
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

void Expand4Row(const std::uint8_t* s, std::uint8_t* d, std::uint32_t count) {
    std::uint32_t pairs = count / 2;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        d[2 * i] = static_cast<std::uint8_t>(s[i] >> 4);
        d[2 * i + 1] = static_cast<std::uint8_t>(s[i] & 0x0F);
    }
    // The last pixel of an odd row sits in the high nibble: 5 pixels are two pairs and the upper
    // half of s[2].
    if (count & 1) d[count - 1] = static_cast<std::uint8_t>(s[pairs] >> 4);
}

// Four pixels at a time as whole words: 16 bytes in, 12 bytes out.
void Bgrx32Row(const std::uint8_t* s, std::uint8_t* d, std::uint32_t count) {
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4, s += 16, d += 12) {
        // The three words written hold B0 G0 R0 B1, then G1 R1 B2 G2, then R2 B3 G3 R3; each
        // fourth source byte is masked or shifted out.
        std::uint32_t a = Load32(s), b = Load32(s + 4), c = Load32(s + 8), e = Load32(s + 12);
        Store32(d, (a & 0x00FFFFFFu) | (b << 24));
        Store32(d + 4, ((b >> 8) & 0x0000FFFFu) | (c << 16));
        Store32(d + 8, ((c >> 16) & 0x000000FFu) | (e << 8));
    }
    // Up to three pixels remain. They go byte by byte, as a whole-word store would pass the end of
    // the row.
    for (; i < count; ++i, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

}  // namespace

void DibChannel::Set(std::uint32_t channelMask) {
    mask = channelMask;
    shift = 0;
    max = 0;
    std::memset(table, 0, sizeof table);
    // An absent channel decodes as 0 through the cleared table. Without this return the search for
    // the lowest set bit would not end.
    if (mask == 0) return;
    while (!((mask >> shift) & 1u)) ++shift;
    // Mask 0x03E0 gives shift 5 and max 31. Adding max / 2 rounds to the nearest value, so 16
    // becomes (4080 + 15) / 31 = 132, and 31 becomes 255.
    max = mask >> shift;
    if (max <= 255)
        for (std::uint32_t v = 0; v <= max; ++v) table[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

bool DibRowDecoder::Setup(std::uint32_t bitCount, std::uint32_t compression, const std::uint32_t* masks) {
    const std::uint32_t* channelMasks = nullptr;
    // The depths that return at once ignore the masks, and the compression is not checked against
    // them here; DecodeDib has done that with CanDecodeDib.
    switch (bitCount) {
    case 1: kind_ = Kind::Copy1; return true;
    case 4: kind_ = Kind::Expand4; return true;
    case 8: kind_ = Kind::Copy8; return true;
    case 24: kind_ = Kind::Copy24; return true;
    case 16:
        kind_ = Kind::Masked16;
        channelMasks = compression == kDibBitFields ? masks : kRgb555;
        break;
    case 32:
        kind_ = Kind::Masked32;
        channelMasks = compression == kDibBitFields ? masks : kBgrx;
        break;
    default: return false;
    }
    // Bit fields without masks fail here, which DecodeDib reports as kDecodeBadArgument.
    if (!channelMasks) return false;
    // Bit fields that merely spell out the plain layout take the faster word path too.
    if (bitCount == 32 && channelMasks[0] == kBgrx[0] && channelMasks[1] == kBgrx[1] && channelMasks[2] == kBgrx[2]) {
        kind_ = Kind::Bgrx32;
        return true;
    }
    red_.Set(channelMasks[0]);
    green_.Set(channelMasks[1]);
    blue_.Set(channelMasks[2]);
    // A single channel with max above 255 has no filled table, so it sends all three channels
    // through Widen.
    narrow_ = red_.max <= 255 && green_.max <= 255 && blue_.max <= 255;
    return true;
}

std::uint32_t DibRowDecoder::DecodedPixelBytes() const {
    switch (kind_) {
    // Zero says that pixels share bytes; ClearTail then counts in bits.
    case Kind::Copy1: return 0;
    case Kind::Expand4:
    case Kind::Copy8: return 1;
    default: return 3;
    }
}

void DibRowDecoder::DecodeRow(const std::uint8_t* s, std::uint8_t* d, std::uint32_t count) const {
    switch (kind_) {
    // Whole bytes are copied, so 10 pixels take 2 bytes and the 6 spare bits come along.
    case Kind::Copy1: std::memcpy(d, s, (static_cast<std::size_t>(count) + 7) / 8); return;
    case Kind::Expand4: Expand4Row(s, d, count); return;
    case Kind::Copy8: std::memcpy(d, s, count); return;
    case Kind::Copy24: std::memcpy(d, s, static_cast<std::size_t>(count) * 3); return;
    case Kind::Bgrx32: Bgrx32Row(s, d, count); return;
    case Kind::Masked16:
        if (narrow_) {
            for (std::uint32_t i = 0; i < count; ++i, s += 2, d += 3) {
                std::uint32_t p = s[0] | (static_cast<std::uint32_t>(s[1]) << 8);
                // The masked and shifted value is at most max, so the index stays within the
                // filled entries. With 5-5-5 pixels, 0x4210 holds 16 in each channel and gives 132
                // three times.
                d[0] = blue_.table[(p & blue_.mask) >> blue_.shift];
                d[1] = green_.table[(p & green_.mask) >> green_.shift];
                d[2] = red_.table[(p & red_.mask) >> red_.shift];
            }
        } else {
            for (std::uint32_t i = 0; i < count; ++i, s += 2, d += 3) {
                std::uint32_t p = s[0] | (static_cast<std::uint32_t>(s[1]) << 8);
                d[0] = blue_.Widen(p);
                d[1] = green_.Widen(p);
                d[2] = red_.Widen(p);
            }
        }
        return;
    case Kind::Masked32:
        if (narrow_) {
            for (std::uint32_t i = 0; i < count; ++i, s += 4, d += 3) {
                std::uint32_t p = Load32(s);
                d[0] = blue_.table[(p & blue_.mask) >> blue_.shift];
                d[1] = green_.table[(p & green_.mask) >> green_.shift];
                d[2] = red_.table[(p & red_.mask) >> red_.shift];
            }
        } else {
            // Ten-bit channels, with max 1023, are decoded here.
            for (std::uint32_t i = 0; i < count; ++i, s += 4, d += 3) {
                std::uint32_t p = Load32(s);
                d[0] = blue_.Widen(p);
                d[1] = green_.Widen(p);
                d[2] = red_.Widen(p);
            }
        }
        return;
    }
}

}  // namespace tvx::codecs
