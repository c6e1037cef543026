// The grey level of every pixel of one Rgb24 row, the library's grey rule
// (306 R + 601 G + 117 B) >> 10. Shared by the conversion to Gray8 and by
// anything else that needs a row's greys.
#pragma once

#include <cstdint>

namespace tvx {

// Reads exactly 3 x width bytes and writes exactly width bytes.
void Rgb24RowToGrey(const std::uint8_t* in, std::uint8_t* out, std::int32_t width);

}  // namespace tvx
