// The tables of the tone adjustments: one 256-entry table per channel, new
// value = table[old value], and the builders that fill them.
#pragma once

#include <cstdint>

namespace tvx {

// Red, green and blue tables, in that order. Aligned so that wide lookups
// read each quarter of a table as one aligned block.
struct alignas(64) ChannelTables {
    std::uint8_t red[256];
    std::uint8_t green[256];
    std::uint8_t blue[256];
};

// table[x] = x.
void IdentityTable(std::uint8_t* table);

// Fills table[x0..x1] with a 16.16 fixed-point ramp from y0 spread over
// y1 - y0 + 1 output levels: step = ((y1 - y0 + 1) << 16) / (x1 - x0)
// rounded toward zero, table[x] = min(255, acc >> 16) with acc starting at
// y0 << 16. An entry can thus come out one level above y1, never above 255.
// Writes nothing unless x1 > x0. The arguments lie in 0..255.
void LinearRamp(std::uint8_t* table, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);

// Contrast amount c, clamped to -255..255. c > 0 pushes values away from the
// middle (0..c - 1 become 0, 256 - c..255 become 255, a ramp between; from
// 128 on a threshold at 256 - c); c < 0 squeezes 0..255 into -c..255 + c
// (-128 makes every value 128, below that the channel turns over: -255 maps
// 0 to 255 and 255 to 1). 0 is the identity.
void ContrastTable(std::uint8_t* table, std::int32_t amount);

// Gamma g > 0: entry 0 is 0, entry i = trunc(255 (i (1/255))^(1/g) + 0.5)
// in double precision. 1 is the identity, above 1 lightens, below darkens.
void GammaTable(std::uint8_t* table, double gamma);

// Offset b, clamped to -255..255: entry x = clamp(x + b, 0, 255).
void OffsetTable(std::uint8_t* table, std::int32_t offset);

}  // namespace tvx
