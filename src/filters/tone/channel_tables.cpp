/*
 * Fills caller-supplied lookup tables. Contrast goes through the fixed-point ramp, which writes
 * only its own range, so the entries outside it are filled separately; gamma and offset compute
 * entries directly.
 */
#include "filters/tone/channel_tables.h"

#include <cmath>

namespace tvx {

namespace {

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void IdentityTable(std::uint8_t* table) {
    for (std::int32_t x = 0; x < 256; ++x) table[x] = static_cast<std::uint8_t>(x);
}

void LinearRamp(std::uint8_t* table, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    if (x1 - x0 <= 0) return;
    // At most 256 << 16 either way: no 32-bit overflow for arguments in 0..255.
    const std::int32_t step = (y1 - y0 + 1) * 65536 / (x1 - x0);
    std::uint32_t acc = static_cast<std::uint32_t>(y0) << 16;
    for (std::int32_t x = x0; x <= x1; ++x) {
        const std::uint32_t level = acc >> 16;
        // An exact division can end on 256: x 0..128 to 0..255 steps by 2, and uncapped the last
        // entry would wrap to 0.
        table[x] = static_cast<std::uint8_t>(level < 255 ? level : 255);
        // A falling ramp's negative step wraps modulo 2^32, so this addition subtracts.
        acc += static_cast<std::uint32_t>(step);
    }
}

void ContrastTable(std::uint8_t* table, std::int32_t amount) {
    const std::int32_t c = Clamp(amount, -255, 255);
    if (c < 0) {
        LinearRamp(table, 0, 255, -c, 255 + c);
        return;
    }
    for (std::int32_t x = 0; x < c; ++x) table[x] = 0;
    LinearRamp(table, c, 255 - c, 0, 255);
    // Must follow the zero fill: from c = 128 the two overlap and the ramp writes nothing; at 200,
    // entries 56..199 go from 0 to 255.
    for (std::int32_t x = 256 - c; x < 256; ++x) table[x] = 255;
}

void GammaTable(std::uint8_t* table, double gamma) {
    const double exponent = 1.0 / gamma;
    const double unit = 1.0 / 255.0;
    table[0] = 0;
    for (std::int32_t i = 1; i < 256; ++i) {
        // Truncation of a value that is never negative: rounding half up.
        const double level = 255.0 * std::pow(i * unit, exponent) + 0.5;
        table[i] = static_cast<std::uint8_t>(level >= 255.0 ? 255 : static_cast<std::int32_t>(level));
    }
}

void OffsetTable(std::uint8_t* table, std::int32_t offset) {
    const std::int32_t b = Clamp(offset, -255, 255);
    // Summed in 32 bits, so 250 + 10 gives 255, not 4.
    for (std::int32_t x = 0; x < 256; ++x) table[x] = static_cast<std::uint8_t>(Clamp(x + b, 0, 255));
}

}  // namespace tvx
