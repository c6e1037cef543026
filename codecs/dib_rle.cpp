#include "dib_rle.h"

#include <cstring>

namespace tvx::codecs {

namespace {

std::uint32_t Min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// An encoded run of 4-bit pixels alternates the high and the low nibble.
void FillNibbles(std::uint8_t* d, std::uint32_t count, std::uint8_t value) {
    const std::uint8_t high = static_cast<std::uint8_t>(value >> 4), low = static_cast<std::uint8_t>(value & 0x0F);
    for (std::uint32_t i = 0; i + 1 < count; i += 2) {
        d[i] = high;
        d[i + 1] = low;
    }
    if (count & 1) d[count - 1] = high;
}

void CopyNibbles(std::uint8_t* d, const std::uint8_t* s, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        d[i] = static_cast<std::uint8_t>(i & 1 ? s[i / 2] & 0x0F : s[i / 2] >> 4);
}

}  // namespace

void DecodeRunLength(bool fourBits, std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                     std::size_t size, std::uint8_t* destination, std::size_t destinationStride) {
    std::size_t i = 0;
    std::uint32_t x = 0, y = 0;  // x never passes width; y < height inside the loop
    while (y < height && size - i >= 2) {
        const std::uint32_t count = data[i], value = data[i + 1];
        i += 2;
        std::uint8_t* row = destination + static_cast<std::size_t>(y) * destinationStride;
        if (count != 0) {
            const std::uint32_t n = Min(count, width - x);
            if (fourBits)
                FillNibbles(row + x, n, static_cast<std::uint8_t>(value));
            else
                std::memset(row + x, static_cast<int>(value), n);
            x += n;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
            continue;
        }
        if (value == 1) return;  // end of bitmap
        if (value == 2) {        // delta: right and down
            if (size - i < 2) return;
            const std::uint32_t dx = data[i], dy = data[i + 1];
            i += 2;
            x = width - x < dx ? width : x + dx;
            y += dy;  // at most 255 past height: the loop ends
            continue;
        }
        // An absolute run of `value` pixels, padded to a whole word.
        const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        const std::size_t present = bytes < size - i ? bytes : size - i;
        const std::uint32_t available = fourBits ? Min(value, static_cast<std::uint32_t>(present * 2))
                                                 : static_cast<std::uint32_t>(present);
        const std::uint32_t n = Min(available, width - x);
        if (fourBits)
            CopyNibbles(row + x, data + i, n);
        else
            std::memcpy(row + x, data + i, n);
        x += Min(value, width - x);
        if (size - i < padded) return;
        i += padded;
    }
}

}  // namespace tvx::codecs
