// Decoders of one uncompressed DIB row into one page row, chosen once per
// picture from the depth, the compression and the masks.
#pragma once

#include <cstdint>

namespace tvx::codecs {

// One colour channel of a bit-field pixel: the masked bits are shifted down
// and widened to 8 bits as round(value x 255 / max), max being the mask
// shifted down. A zero mask gives 0.
struct DibChannel {
    void Set(std::uint32_t channelMask);
    std::uint8_t Widen(std::uint32_t pixel) const {
        std::uint32_t value = (pixel & mask) >> shift;
        if (max <= 255) return table[value];
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) * 255 + max / 2) / max);
    }

    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t max = 0;
    std::uint8_t table[256] = {};
};

class DibRowDecoder {
public:
    // False when bit fields come without masks.
    bool Setup(std::uint32_t bitCount, std::uint32_t compression, const std::uint32_t* masks);
    // Decodes the first `count` pixels of a row; reads exactly the bytes
    // those pixels occupy in the source.
    void DecodeRow(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count) const;
    // Bytes of one decoded pixel (1-bit rows: 0, they are copied bit for bit).
    std::uint32_t DecodedPixelBytes() const;
    // Rows decode to their own bytes (1, 8 and 24 bits): a row is a copy.
    bool CopiesRows() const { return kind_ == Kind::Copy1 || kind_ == Kind::Copy8 || kind_ == Kind::Copy24; }

private:
    enum class Kind { Copy1, Expand4, Copy8, Masked16, Copy24, Bgrx32, Masked32 };
    Kind kind_ = Kind::Copy8;
    bool narrow_ = true;  // every channel has at most 8 bits: table lookups only
    DibChannel red_, green_, blue_;
};

}  // namespace tvx::codecs
