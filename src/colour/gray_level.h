// The one grey rule of the library: (306 R + 601 G + 117 B) >> 10. The
// weights add up to 1024, so white stays 255.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

constexpr std::uint8_t GrayLevel(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((306u * red + 601u * green + 117u * blue) >> 10);
}

constexpr std::uint8_t GrayLevel(const ColourEntry& c) { return GrayLevel(c.red, c.green, c.blue); }

}  // namespace tvx
