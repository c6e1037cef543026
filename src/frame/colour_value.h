// The two byte orders a colour travels in. Hosts pass Windows colour values
// (red in bits 0-7, green 8-15, blue 16-23); pixels and colour-table entries
// hold blue, green, red in memory order, which read as a little-endian word
// is red in bits 16-23 and blue in bits 0-7. Each order has its own type and
// the red/blue swap is the only way from one to the other, so a missed swap
// does not compile.
#pragma once

#include <cstdint>

namespace tvx {

struct TableColour;

// 0x00BBGGRR: the order of the exported interface.
struct WindowsColour {
    constexpr explicit WindowsColour(std::uint32_t v) : value(v) {}
    constexpr std::uint8_t Red() const { return static_cast<std::uint8_t>(value); }
    constexpr std::uint8_t Green() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t Blue() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t Top() const { return static_cast<std::uint8_t>(value >> 24); }
    std::uint32_t value;
};

// 0x00RRGGBB: blue, green, red (and the reserved byte) in memory order, as
// in an Rgb24 pixel or a colour-table entry.
struct TableColour {
    constexpr explicit TableColour(std::uint32_t v) : value(v) {}
    constexpr TableColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t top = 0)
        : value(static_cast<std::uint32_t>(blue) | static_cast<std::uint32_t>(green) << 8 |
                static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(top) << 24) {}
    constexpr std::uint8_t Blue() const { return static_cast<std::uint8_t>(value); }
    constexpr std::uint8_t Green() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t Red() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t Top() const { return static_cast<std::uint8_t>(value >> 24); }
    // The three colour bytes without the top byte.
    constexpr std::uint32_t Rgb() const { return value & 0x00FFFFFFu; }
    std::uint32_t value;
};

constexpr bool operator==(WindowsColour a, WindowsColour b) { return a.value == b.value; }
constexpr bool operator!=(WindowsColour a, WindowsColour b) { return a.value != b.value; }
constexpr bool operator==(TableColour a, TableColour b) { return a.value == b.value; }
constexpr bool operator!=(TableColour a, TableColour b) { return a.value != b.value; }

// Red and blue exchanged; green and the top byte stay.
constexpr TableColour ToTable(WindowsColour c) {
    return TableColour((c.value & 0xFF00FF00u) | ((c.value & 0xFFu) << 16) | ((c.value >> 16) & 0xFFu));
}
constexpr WindowsColour ToWindows(TableColour c) {
    return WindowsColour((c.value & 0xFF00FF00u) | ((c.value & 0xFFu) << 16) | ((c.value >> 16) & 0xFFu));
}

}  // namespace tvx
