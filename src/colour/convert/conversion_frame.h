// The steps every conversion kernel shares, and the word helpers for 1-bit
// rows (eight pixels a byte, the leftmost pixel in the most significant bit).
#pragma once

#include <cstdint>
#include <cstring>

#include "colour/colour_index_map.h"
#include "colour/gray_level.h"
#include "model/page.h"

namespace tvx::conversion {

// The start call: a refusal clears the destination.
inline bool Started(Page& destination, ProgressFunction progress, void* meter, std::uint32_t total) {
    if (progress(1, total, meter)) return true;
    ClearPage(destination);
    return false;
}

// The destination takes the source's attributes (the earlier content goes)
// and the target's format and bit count. The kernel then sets its colour
// fields and calls AllocateDestination.
inline ResultCode BeginDestination(Page& destination, const Page& source, std::int32_t format) {
    ResultCode result = CopyPageAttributes(destination, source);
    if (result != kOk) {
        ClearPage(destination);
        return result;
    }
    destination.format = format;
    destination.header.bitCount = BitCountOf(format);
    return kOk;
}

// Zero-filled pixels for the destination's format and size; a failure
// (zero width, no memory) clears the destination.
inline ResultCode AllocateDestination(Page& destination) {
    ResultCode result = AllocatePixels(destination);
    if (result != kOk) ClearPage(destination);
    return result;
}

// Gray8 targets: 256 colours in use, the grey ramp.
inline void MakeGreyTable(Page& destination) {
    destination.header.clrUsed = 256;
    FillGreyRamp(destination.colours);
}

// Colours in use, never more than the table holds.
inline std::uint32_t ColoursInUse(const Page& page) {
    return page.header.clrUsed < 256 ? page.header.clrUsed : 256;
}

// The row loop of the kernels whose cancellation keeps the rows done: every
// row in storage order, each reported as offset + rows done; a 0 from the
// host stops after that row. The end call (3, total) is made either way.
template <typename ConvertRow>
inline ResultCode ConvertRowsKeepingDone(const Page& source, Page& destination, ProgressFunction progress,
                                         void* meter, std::uint32_t offset, std::uint32_t total,
                                         ConvertRow convertRow) {
    const std::int32_t height = source.Height();
    bool cancelled = false;
    for (std::int32_t y = 0; y < height; ++y) {
        convertRow(source.Row(y), destination.Row(y));
        if (!progress(2, offset + static_cast<std::uint32_t>(y) + 1, meter)) {
            cancelled = true;
            break;
        }
    }
    progress(3, total, meter);
    return cancelled ? Cancelled : kOk;
}

// The row loop of the passes whose cancellation discards the work: a 0 from
// the host clears the destination at once, with no end call. Returns false
// when cancelled.
template <typename ConvertRow>
inline bool ConvertRowsOrClear(const Page& source, Page& destination, ProgressFunction progress, void* meter,
                               std::uint32_t offset, ConvertRow convertRow) {
    const std::int32_t height = source.Height();
    for (std::int32_t y = 0; y < height; ++y) {
        convertRow(source.Row(y), destination.Row(y));
        if (!progress(2, offset + static_cast<std::uint32_t>(y) + 1, meter)) {
            ClearPage(destination);
            return false;
        }
    }
    return true;
}

// A counting pass over the source rows, each reported as rows done; a 0
// from the host clears the destination at once, with no end call. Returns
// false when cancelled.
template <typename ScanRow>
inline bool ScanRowsOrClear(const Page& source, Page& destination, ProgressFunction progress, void* meter,
                            ScanRow scanRow) {
    const std::int32_t height = source.Height();
    for (std::int32_t y = 0; y < height; ++y) {
        scanRow(source.Row(y));
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, meter)) {
            ClearPage(destination);
            return false;
        }
    }
    return true;
}

inline std::uint32_t LoadWordMsbFirst(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

inline void StoreWordMsbFirst(std::uint8_t* p, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word >> 24);
    p[1] = static_cast<std::uint8_t>(word >> 16);
    p[2] = static_cast<std::uint8_t>(word >> 8);
    p[3] = static_cast<std::uint8_t>(word);
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The colour-map word of an Rgb24 pixel, red + 256 green + 65536 blue, from
// its blue, green, red bytes. Reads one byte past the pixel: the next pixel's,
// the row padding, or the slack after the last row.
inline std::uint32_t ColourWordOf(const std::uint8_t* pixel) { return __builtin_bswap32(LoadLe32(pixel)) >> 8; }

// The destination's colour table becomes the map's colours of Rgb24 words,
// in index order, with their count in use.
inline void TableFromColourWords(Page& destination, const ColorIndexMap& map) {
    const std::uint32_t count = map.Count();
    destination.header.clrUsed = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t c = map.ColourAt(i);
        destination.colours[i] = ColourEntry{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                             static_cast<std::uint8_t>(c), 0};
    }
}

// Writes one 1-bit row from a per-pixel bit function: 32 pixels are gathered
// into a word, the first in the top bit, and the word is stored most
// significant byte first. Bits past the width stay 0, and the last word
// still lies inside the row's stride.
template <typename BitOf>
inline void WriteMono1Row(std::uint8_t* out, std::int32_t width, BitOf bitOf) {
    std::int32_t x = 0;
    for (; x + 32 <= width; x += 32, out += 4) {
        std::uint32_t word = 0;
        for (int i = 0; i < 32; ++i) word = (word << 1) | bitOf(x + i);
        StoreWordMsbFirst(out, word);
    }
    if (x < width) {
        const int left = width - x;
        std::uint32_t word = 0;
        for (int i = 0; i < left; ++i) word |= static_cast<std::uint32_t>(bitOf(x + i)) << (31 - i);
        StoreWordMsbFirst(out, word);
    }
}

// Expands one 1-bit row through a table of `Bytes` output bytes per source
// byte (eight pixels); the source is read a 32-bit word at a time. Only the
// pixels inside the width are written, so the destination padding stays 0.
template <int Bytes>
inline void ExpandMono1Row(const std::uint8_t* in, std::uint8_t* out, std::int32_t width,
                           const std::uint8_t (*table)[Bytes]) {
    constexpr int kPixelBytes = Bytes / 8;
    std::int32_t x = 0;
    for (; x + 32 <= width; x += 32, in += 4) {
        const std::uint32_t word = LoadWordMsbFirst(in);
        std::memcpy(out, table[word >> 24], Bytes);
        std::memcpy(out + Bytes, table[(word >> 16) & 0xFFu], Bytes);
        std::memcpy(out + 2 * Bytes, table[(word >> 8) & 0xFFu], Bytes);
        std::memcpy(out + 3 * Bytes, table[word & 0xFFu], Bytes);
        out += 4 * Bytes;
    }
    if (x < width) {
        const std::uint32_t word = LoadWordMsbFirst(in);
        const int left = width - x;
        int i = 0;
        for (; i + 8 <= left; i += 8, out += Bytes) std::memcpy(out, table[(word >> (24 - i)) & 0xFFu], Bytes);
        if (i < left) std::memcpy(out, table[(word >> (24 - i)) & 0xFFu], static_cast<std::size_t>(left - i) * kPixelBytes);
    }
}

}  // namespace tvx::conversion
