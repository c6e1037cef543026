// Row kernels of the page rows writer that change the size of a pixel:
// index bytes packed into 4-bit pixels, and 1-bit rows appended to a
// continuous stream of bits.
#pragma once

#include <cstdint>

namespace tvx {

// The low 4 bits of `count` index bytes, two pixels a byte, the first in the
// high half. Writes (count + 1) / 2 bytes; for an odd count the last byte's
// low half is 0.
void PackNibbles(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count);

// Appends the first `count` bits of `source` (most significant bit first)
// to a stream whose next bit is bit `offset` (0 to 7, counted from the most
// significant) of destination[0]; the `offset` bits before it are kept.
// Writes exactly (offset + count + 7) / 8 bytes, the bits after the last
// appended one 0; reads exactly (count + 7) / 8 bytes.
void AppendBits(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination, std::uint32_t offset);

}  // namespace tvx
