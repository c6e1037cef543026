// The nine built-in 3 x 3 convolution filters chosen by number.
#pragma once

#include <cstdint>

namespace tvx {

struct StandardFilter {
    std::int32_t size;
    std::int32_t divisor;
    std::int32_t bias;
    std::int32_t weights[9];  // row by row
};

constexpr std::uint32_t kStandardFilterCount = 9;

// The filter of an id 0 to 8 (compared unsigned), or null.
const StandardFilter* FindStandardFilter(std::uint32_t id);

}  // namespace tvx
