// Bit order reversal of single bytes.
#pragma once

#include <cstdint>

namespace tvx {

struct BitReverseTable {
    std::uint8_t entries[256];
    constexpr BitReverseTable() : entries() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r |= 0x80 >> b;
            entries[i] = static_cast<std::uint8_t>(r);
        }
    }
    constexpr std::uint8_t operator[](std::uint8_t i) const { return entries[i]; }
};

// kBitReversed[b] has bit 7 - i set where b has bit i.
inline constexpr BitReverseTable kBitReversed{};

}  // namespace tvx
