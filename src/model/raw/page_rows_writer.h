// A page's pixel rows written into memory the library does not own, in a
// row layout that the receiver chooses: TVX_GetPageData hands them to the
// host top row first; a DIB for Windows or the clipboard wants them from the
// bottom row up, each row padded to 4 bytes.
//
//   RowLayout layout = DeliveryLayout(page, 4, RowOrder::BottomUp);
//   std::uint64_t bytes = RowsExtent(page, layout);   // room to reserve
//   WritePageRows(page, layout, destination);
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

enum class RowOrder { TopDown, BottomUp };

struct RowLayout {
    // Bits of one written pixel: the page's own depth (1, 8 or 24), or 4 for
    // a Gray8 or Palette8 page, whose pixels then give their low 4 bits, the
    // first of each pair in the high half of a byte.
    std::uint32_t bitCount;
    // 0: the pixels of all rows form one continuous stream of bits, a row
    // starting at the bit after the previous row's last pixel. Otherwise
    // every row starts on a new byte and the next row follows after
    // pad(n) = (alignment - n mod alignment) mod alignment bytes, n being the
    // row's bytes: (width x bitCount + 7) / 8. Bytes between rows are not
    // written; with 4 and the page's own depth every row is written with the
    // page's own padding instead (the stride bytes of the page's rows).
    std::uint32_t alignment;
    RowOrder order;
};

// The depth a page is delivered at: 4 bits for a Palette8 page with 1 to 16
// colours in use, else the page's own.
std::uint32_t DeliveredBitCount(const Page& page);
inline RowLayout DeliveryLayout(const Page& page, std::uint32_t alignment, RowOrder order) {
    return RowLayout{DeliveredBitCount(page), alignment, order};
}

// Bytes of one written row before its gap: (width x bitCount + 7) / 8.
std::uint64_t WrittenRowBytes(const Page& page, const RowLayout& layout);
// Bytes from the start of the destination to the end of the last byte
// written: the room the destination must have. 0 for a page without rows.
std::uint64_t RowsExtent(const Page& page, const RowLayout& layout);

// Writes the rows of a page that holds pixels. A final byte that the pixels
// fill only in part has its remaining low bits 0; nothing is written past
// RowsExtent or between rows. Row starts are computed modulo the address
// space, so an alignment too large for the destination is the caller's to
// avoid.
void WritePageRows(const Page& page, const RowLayout& layout, std::uint8_t* destination);

}  // namespace tvx
