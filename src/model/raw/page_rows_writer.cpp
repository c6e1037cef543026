/*
 * Copies a page's rows to a caller's buffer in one of three ways, chosen by alignment and depth.
 * Alignment 4 at the page's own depth copies whole strides; alignment 0 with rows that end inside
 * a byte joins them into one run of bits; the remaining layouts write each row at a fixed pitch.
 * RowsExtent follows the same choices as WritePageRows, so a change to one must be matched in the
 * other, or the reserved room no longer fits what is written.
 */
#include "model/raw/page_rows_writer.h"

#include <cstring>

#include "model/raw/row_packing.h"
#include "row_copy.h"

namespace tvx {

namespace {

// The outer modulo turns a full step into 0: with alignment 4, n = 5 gives 3 and n = 8 gives 0
// instead of 4. Alignment 0 is tested first because it would divide by zero.
std::uint64_t Pad(std::uint64_t n, std::uint32_t alignment) {
    return alignment ? (alignment - n % alignment) % alignment : 0;
}

// Row starts wrap around the address space rather than overflow a pointer.
std::uint8_t* At(std::uint8_t* base, std::uint64_t offset) {
    return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(offset));
}

bool OwnDepth(const Page& page, const RowLayout& layout) { return layout.bitCount == page.header.bitCount; }

// The page row written as row k.
const std::uint8_t* SourceRow(const Page& page, RowOrder order, std::int32_t k) {
    return page.Row(order == RowOrder::TopDown ? k : page.Height() - 1 - k);
}

// Rows of `bytes` bytes copied as they are, `pitch` bytes apart.
void CopyPageRows(const Page& page, RowOrder order, std::uint8_t* destination, std::uint64_t pitch, std::size_t bytes) {
    const std::int32_t height = page.Height();
    if (pitch <= static_cast<std::uint64_t>(PTRDIFF_MAX)) {
        // Bottom-up order starts at the last page row and walks back with a negative step, while
        // the destination still moves forward.
        const std::ptrdiff_t step = order == RowOrder::TopDown ? page.stride : -static_cast<std::ptrdiff_t>(page.stride);
        codecs::CopyRows(destination, static_cast<std::ptrdiff_t>(pitch), SourceRow(page, order, 0), step, bytes,
                         static_cast<std::size_t>(height));
        return;
    }
    for (std::int32_t k = 0; k < height; ++k)
        std::memcpy(At(destination, static_cast<std::uint64_t>(k) * pitch), SourceRow(page, order, k), bytes);
}

}  // namespace

std::uint32_t DeliveredBitCount(const Page& page) {
    // With clrUsed 0 the page keeps its own depth.
    if (page.format == kPalette8 && page.header.clrUsed >= 1 && page.header.clrUsed <= 16) return 4;
    return BitCountOf(page.format);
}

std::uint64_t WrittenRowBytes(const Page& page, const RowLayout& layout) {
    const std::uint64_t width = page.Width() > 0 ? static_cast<std::uint32_t>(page.Width()) : 0;
    return (width * layout.bitCount + 7) / 8;
}

std::uint64_t RowsExtent(const Page& page, const RowLayout& layout) {
    if (page.Width() <= 0 || page.Height() <= 0) return 0;
    const std::uint64_t height = static_cast<std::uint32_t>(page.Height());
    // Only the total is rounded up: 3 rows of 3 pixels at 4 bits are 36 bits, so 5 bytes.
    if (layout.alignment == 0)
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(page.Width())) * height * layout.bitCount + 7) / 8;
    if (layout.alignment == 4 && OwnDepth(page, layout)) return height * static_cast<std::uint32_t>(page.stride);
    const std::uint64_t n = WrittenRowBytes(page, layout);
    // The last row has no gap after it: 3 rows of 5 bytes with alignment 8 take 2 x 8 + 5 = 21
    // bytes.
    return (height - 1) * (n + Pad(n, layout.alignment)) + n;
}

void WritePageRows(const Page& page, const RowLayout& layout, std::uint8_t* destination) {
    const std::int32_t height = page.Height();
    if (page.Width() <= 0 || height <= 0) return;
    const auto width = static_cast<std::uint32_t>(page.Width());
    const std::uint32_t bitCount = layout.bitCount;
    const auto n = static_cast<std::size_t>(WrittenRowBytes(page, layout));

    if (layout.alignment == 4 && OwnDepth(page, layout)) {
        // Rows with their padding: the page's buffer as it is.
        const auto stride = static_cast<std::size_t>(page.stride);
        CopyPageRows(page, layout.order, destination, stride, stride);
        return;
    }

    // Rows that fill their last byte need no joining and go on to the pitch code below, where
    // alignment 0 adds no gap.
    if (layout.alignment == 0 && (width * static_cast<std::uint64_t>(bitCount)) % 8 != 0) {
        // Rows that end inside a byte: the next row goes on from the next bit.
        std::uint64_t position = 0;
        // The position counts pixels, not bytes, from the start of the destination.
        for (std::int32_t k = 0; k < height; ++k, position += width) {
            const std::uint8_t* row = SourceRow(page, layout.order, k);
            if (bitCount == 1) {
                AppendBits(row, width, destination + position / 8, static_cast<std::uint32_t>(position % 8));
                continue;
            }
            // Half-bytes: a row that starts in the middle of a byte gives
            // that byte its low half first.
            std::uint8_t* d = destination + position / 2;
            std::uint32_t count = width;
            // With 3 pixels a row, the second row starts at position 3, in the low half of byte 1.
            // The mask keeps the high half, which holds the previous row's last pixel; the other 2
            // pixels then start on byte 2.
            if (position & 1) {
                *d = static_cast<std::uint8_t>((*d & 0xF0) | (row[0] & 0x0F));
                ++d;
                ++row;
                --count;
            }
            PackNibbles(row, d, count);
        }
        return;
    }

    const std::uint64_t pitch = n + Pad(n, layout.alignment);
    if (bitCount != 4) {
        CopyPageRows(page, layout.order, destination, pitch, n);
        return;
    }
    // The page holds these pixels one to a byte, so each row has to be packed in pairs and cannot
    // be copied as it is.
    for (std::int32_t k = 0; k < height; ++k)
        PackNibbles(SourceRow(page, layout.order, k), At(destination, static_cast<std::uint64_t>(k) * pitch), width);
}

}  // namespace tvx
