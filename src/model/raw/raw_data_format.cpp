/*
 * Translates in both directions between raw data format codes and DIB properties. A table indexed
 * by code gives the layout, and nested switches turn a bit count and compression back into a code.
 */
#include "model/raw/raw_data_format.h"

#include "bmp_decode.h"
#include "model/page.h"

namespace tvx {

namespace {

// Row order must follow the RawDataFormat values, because the code minus 1 is the index: code 7
// reads row 6, the 4-bit run-length layout.
constexpr RawLayout kLayouts[8] = {
    {1, kMono1, true, false, codecs::kDibRgb, 2},
    {4, kPalette8, true, false, codecs::kDibRgb, 256},
    {8, kPalette8, true, false, codecs::kDibRgb, 256},
    {16, kRgb24, false, true, codecs::kDibRgb, 0},
    {24, kRgb24, false, false, codecs::kDibRgb, 0},
    {32, kRgb24, false, true, codecs::kDibRgb, 0},
    {4, kPalette8, true, false, codecs::kDibRle4, 256},
    {8, kPalette8, true, false, codecs::kDibRle8, 256},
};

}  // namespace

const RawLayout* RawLayoutOf(std::uint32_t dataFormat) {
    // The lower bound matters too: code 0 would wrap to a huge unsigned index.
    return dataFormat >= kRawMono1 && dataFormat <= kRawRle8 ? &kLayouts[dataFormat - 1] : nullptr;
}

std::uint32_t DecoderCompression(const RawLayout& layout, std::uint32_t colourCount) {
    return layout.masked && colourCount != 0 ? codecs::kDibBitFields : layout.compression;
}

std::uint32_t RawDataFormatOfDib(std::uint32_t bitCount, std::uint32_t compression) {
    switch (compression) {
    case codecs::kDibRgb:
        switch (bitCount) {
        case 1: return kRawMono1;
        case 4: return kRawIndexed4;
        case 8: return kRawIndexed8;
        case 16: return kRawRgb16;
        case 24: return kRawRgb24;
        case 32: return kRawRgb32;
        default: return 0;
        }
    case codecs::kDibBitFields:
        // Bit fields share their codes with uncompressed pixels, so the code alone cannot tell
        // them apart; DecoderCompression decides from the colour count.
        if (bitCount == 16) return kRawRgb16;
        return bitCount == 32 ? kRawRgb32 : 0u;
    case codecs::kDibRle4: return bitCount == 4 ? kRawRle4 : 0u;
    case codecs::kDibRle8: return bitCount == 8 ? kRawRle8 : 0u;
    default: return 0;
    }
}

}  // namespace tvx
