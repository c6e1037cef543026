// The eight layouts of raw pixel data that the library takes in, and what
// each becomes: the source depth, the page format, what the colour table
// argument holds and the compression handed to the DIB decoder.
#pragma once

#include <cstdint>

namespace tvx {

enum RawDataFormat : std::uint32_t {
    kRawMono1 = 1,
    kRawIndexed4 = 2,
    kRawIndexed8 = 3,
    kRawRgb16 = 4,
    kRawRgb24 = 5,
    kRawRgb32 = 6,
    kRawRle4 = 7,
    kRawRle8 = 8,
};

struct RawLayout {
    std::uint32_t bitCount;     // bits of one source pixel
    std::int32_t pageFormat;    // kMono1, kPalette8 or kRgb24
    bool indexed;               // the colour table holds `colourCount` entries
    bool masked;                // a colour count other than 0 means three masks
    std::uint32_t compression;  // for the decoder, bit fields aside
    std::uint32_t mostColours;  // the largest colour count of an indexed layout
};

// The layout of a data format code, or null for a code outside 1 to 8.
const RawLayout* RawLayoutOf(std::uint32_t dataFormat);
// The compression the decoder is given: bit fields for a masked layout with
// a colour count other than 0, else the layout's own.
std::uint32_t DecoderCompression(const RawLayout& layout, std::uint32_t colourCount);
// The data format code of a DIB's bit count and compression, 0 when none:
// 1, 4, 8, 16, 24 and 32 bits uncompressed, 16 and 32 bits with bit fields,
// 4 bits run-length (2) and 8 bits run-length (1).
std::uint32_t RawDataFormatOfDib(std::uint32_t bitCount, std::uint32_t compression);

}  // namespace tvx
