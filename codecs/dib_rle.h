// Run-length DIB streams (8-bit and 4-bit) into rows of one index byte per
// pixel, first decoded row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::codecs {

// Decodes `size` bytes of stream. Escapes: 0 0 end of line, 0 1 end of
// bitmap, 0 2 dx dy delta, 0 n (n >= 3) an absolute run of n pixels padded to
// a whole word. Decoding stops at the end of the stream, at its end-of-bitmap
// escape or below the last row; a run that passes the end of its row is cut
// there; pixels the stream skips are left as they are.
void DecodeRunLength(bool fourBits, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                     std::size_t size, std::uint8_t* destination, std::size_t destinationStride);

}  // namespace tvx::codecs
