// The nine built-in 3 x 3 convolution matrices of TVX_StandardFilter, chosen
// by number.
#pragma once

#include <cstdint>

namespace tvx {

struct BuiltInMatrix {
    std::int32_t size;
    std::int32_t divisor;
    std::int32_t bias;
    std::int32_t weights[9];  // row by row
};

constexpr std::uint32_t kBuiltInMatrixCount = 9;

// The matrix of an id 0 to 8 (compared unsigned), or null.
const BuiltInMatrix* FindBuiltInMatrix(std::uint32_t id);

}  // namespace tvx
