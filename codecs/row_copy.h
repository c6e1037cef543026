// Copies of whole rows between pictures, for the decoders and for writers
// of page rows. A large picture of long rows is copied with streaming
// stores, which write around the caches instead of reading every
// destination line into them first, while the source rows a few rows ahead
// are prefetched: a bottom-up source then costs no more than a top-down one.
// The bytes are those of a memcpy of each row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::codecs {

// Rows of at least this many bytes, in pictures of at least kStreamedBytes,
// are streamed.
constexpr std::size_t kStreamedRowBytes = 4096;
constexpr std::uint64_t kStreamedBytes = std::uint64_t{16} << 20;

// Row r (0 to rows - 1) goes from source + r x sourceStep to destination +
// r x destinationStep, rowBytes bytes each; either step may be negative.
// The rows must not overlap.
void CopyRows(std::uint8_t* destination, std::ptrdiff_t destinationStep, const std::uint8_t* source,
              std::ptrdiff_t sourceStep, std::size_t rowBytes, std::size_t rows);

}  // namespace tvx::codecs
