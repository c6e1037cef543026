// Ternary raster operations on Rgb24 pages: the 256 single-pixel functions,
// the row kernels of every code, and the combining kernel of
// TVX_ROP3Combine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "model/page.h"

namespace tvx {

// One code's operation on a destination, pattern and source word: each bit
// of the result is bit (4P + 2S + D) of the code.
using RopFunction = std::uint32_t (*)(std::uint32_t destination, std::uint32_t pattern, std::uint32_t source);
// Indexed by the code's low byte. The compiler builds the table, so it is
// complete before the library's first call.
struct RopFunctionTable {
    RopFunction entries[256];
    constexpr RopFunction operator[](std::size_t code) const { return entries[code]; }
};
extern const RopFunctionTable RopFunctions;

// The row work of one call: a code's loop over 48-byte blocks (16 pixels,
// three SSE2 registers) and the colour that stands in for a missing source
// or pattern, as 48 bytes in blue, green, red order. The bit operations
// are the same on every byte, so combining bytes gives exactly the result
// of combining 24-bit pixels.
class RopRows {
public:
    // `stream`: rows are written with streaming stores (past the caches)
    // when the code does not read the destination; EndStreaming() then
    // follows the last row.
    RopRows(std::uint32_t code, TableColour colour, bool stream = false);
    // d[i] = op (d[i], p[i], s[i]) for the `bytes` bytes of a destination
    // row, s and p being the source and pattern rows, or null for the
    // colour. Every byte of an operand is read before the destination byte
    // at the same offset is written, so an operand row may be the
    // destination row itself or start after it in the same buffer, but it
    // must not start before it and overlap it. A streamed row must not
    // overlap its operands.
    void Combine(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* p, std::size_t bytes) const;
    bool Streams() const { return streamed_; }

    // A code's loop over whole blocks; an operand's pointer moves on by its
    // step after each block (0 for the colour).
    using Blocks = void (*)(std::uint8_t* d, const std::uint8_t* s, std::size_t sourceStep, const std::uint8_t* p,
                            std::size_t patternStep, std::size_t blocks);

private:
    // Fewer than 48 bytes from `offset` on, through copies.
    void Part(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* p, std::size_t offset,
              std::size_t count) const;

    Blocks blocks_;
    Blocks rows_;  // blocks_, or its streaming form
    bool streamed_;
    // The colour from its blue (0), green (1) or red (2) byte on.
    alignas(16) std::uint8_t colour_[3][48];
};

// A source or pattern of the combining kernel: a page and the top left
// pixel of its rectangle, or no page for the colour.
struct RopOperand {
    const Page* page = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Combines the destination rectangle with the same-sized rectangles of the
// source and pattern, every pixel from the operands as they were before the
// call, also when an operand is the destination page itself. The rectangle
// must lie inside every page given, and every page must be Rgb24. Rows are
// reported one by one; a refused step ends the work after that row with
// Cancelled, the rows done staying done.
ResultCode CombineRgb24(Page* destination, const PageRect& rectangle, const RopOperand& source,
                        const RopOperand& pattern, TableColour colour, std::uint32_t code, ProgressFunction progress,
                        void* context);

}  // namespace tvx
