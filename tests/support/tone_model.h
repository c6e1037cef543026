// The tone tables written from their definitions, for the tone tests: a
// ramp entry is computed as one product (the library keeps a running sum).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace tonetest {

using Table = std::array<std::uint8_t, 256>;

inline Table IdentityModel() {
    Table t{};
    for (int x = 0; x < 256; ++x) t[x] = static_cast<std::uint8_t>(x);
    return t;
}

// table[x0..x1] = min(255, (y0 << 16) + (x - x0) * step) >> 16, step =
// ((y1 - y0 + 1) << 16) / (x1 - x0) rounded toward zero; nothing unless x1 > x0.
inline void RampModel(Table& t, int x0, int x1, int y0, int y1) {
    if (x1 <= x0) return;
    const long long step = (static_cast<long long>(y1 - y0 + 1) * 65536) / (x1 - x0);
    for (int x = x0; x <= x1; ++x) {
        const long long level = (static_cast<long long>(y0) * 65536 + (x - x0) * step) >> 16;
        t[x] = static_cast<std::uint8_t>(level > 255 ? 255 : level);
    }
}

inline int ClampModel(long long v, int low, int high) { return v < low ? low : v > high ? high : static_cast<int>(v); }

inline Table ContrastModel(std::int32_t amount) {
    const int c = ClampModel(amount, -255, 255);
    Table t = IdentityModel();
    if (c < 0) {
        RampModel(t, 0, 255, -c, 255 + c);
    } else {
        for (int x = 0; x < c; ++x) t[x] = 0;
        RampModel(t, c, 255 - c, 0, 255);
        for (int x = 256 - c; x < 256; ++x) t[x] = 255;
    }
    return t;
}

inline Table GammaModel(double gamma) {
    Table t{};
    for (int i = 1; i < 256; ++i) {
        const double v = 255.0 * std::pow(i * (1.0 / 255.0), 1.0 / gamma) + 0.5;
        t[i] = static_cast<std::uint8_t>(ClampModel(static_cast<long long>(std::trunc(v)), 0, 255));
    }
    return t;
}

inline Table OffsetModel(std::int32_t offset) {
    const int b = ClampModel(offset, -255, 255);
    Table t{};
    for (int x = 0; x < 256; ++x) t[x] = static_cast<std::uint8_t>(ClampModel(x + b, 0, 255));
    return t;
}

// Automatic contrast of one channel of range low..high: its own ramp, the
// identity for a constant channel.
inline Table StretchModel(int low, int high) {
    Table t = IdentityModel();
    RampModel(t, low, high, 0, 255);
    return t;
}

struct Tables {
    Table red, green, blue;
};

}  // namespace tonetest
