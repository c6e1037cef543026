// A model of how a page's rows land in a receiver's buffer, written bit by
// bit from the definition of the row layouts (alignment 0: one stream of
// pixels; 4 at the page's own depth: the page's rows with their padding;
// any other alignment: rows of (width x bits + 7) / 8 bytes, each starting
// a pad after the previous one ends, gaps untouched).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rawmodel {

struct PageRows {
    uint32_t bitCount = 8;  // as delivered: 1, 4 (from index bytes), 8 or 24
    bool ownDepth = true;   // bitCount is the page's own (false for 4)
    uint32_t width = 0;
    // Each row as the page stores it, padding included (stride bytes).
    std::vector<std::vector<uint8_t>> rows;
};

// Bit b (0 = most significant of the pixel) of pixel x of a stored row.
inline uint32_t PixelBit(const PageRows& page, const std::vector<uint8_t>& row, uint32_t x, uint32_t b) {
    switch (page.bitCount) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x] >> (3 - b)) & 1;
    case 8: return (row[x] >> (7 - b)) & 1;
    default: return (row[3 * x + b / 8] >> (7 - b % 8)) & 1;
    }
}

class BitWriter {
public:
    BitWriter(std::vector<uint8_t>& out, size_t start) : out_(out), bit_(start * 8) {}
    void Put(uint32_t bit) {
        uint8_t& byte = out_.at(bit_ / 8);
        if (bit_ % 8 == 0) byte = 0;
        if (bit) byte = static_cast<uint8_t>(byte | (0x80 >> (bit_ % 8)));
        ++bit_;
    }
    size_t End() const { return (bit_ + 7) / 8; }

private:
    std::vector<uint8_t>& out_;
    size_t bit_;
};

// The buffer after delivery: `size` bytes that held `fill`, `extent` set to
// one past the last byte written.
inline std::vector<uint8_t> Deliver(const PageRows& page, uint32_t alignment, bool bottomUp, size_t size,
                                    uint8_t fill, size_t* extent = nullptr) {
    std::vector<uint8_t> out(size, fill);
    const size_t height = page.rows.size();
    const size_t n = (static_cast<size_t>(page.width) * page.bitCount + 7) / 8;
    const size_t stride = height ? page.rows[0].size() : 0;
    size_t end = 0;
    auto rowAt = [&](size_t k) -> const std::vector<uint8_t>& { return page.rows[bottomUp ? height - 1 - k : k]; };
    if (page.width == 0 || height == 0) {
    } else if (alignment == 0) {
        BitWriter writer(out, 0);
        for (size_t k = 0; k < height; ++k)
            for (uint32_t x = 0; x < page.width; ++x)
                for (uint32_t b = 0; b < page.bitCount; ++b) writer.Put(PixelBit(page, rowAt(k), x, b));
        end = writer.End();
    } else if (alignment == 4 && page.ownDepth) {
        for (size_t k = 0; k < height; ++k)
            for (size_t i = 0; i < stride; ++i) out.at(k * stride + i) = rowAt(k)[i];
        end = height * stride;
    } else {
        const size_t pitch = n + (alignment - n % alignment) % alignment;
        for (size_t k = 0; k < height; ++k) {
            if (page.bitCount == 4) {
                BitWriter writer(out, k * pitch);
                for (uint32_t x = 0; x < page.width; ++x)
                    for (uint32_t b = 0; b < 4; ++b) writer.Put(PixelBit(page, rowAt(k), x, b));
                if (page.width % 2) writer.Put(0), writer.Put(0), writer.Put(0), writer.Put(0);
            } else {
                for (size_t i = 0; i < n; ++i) out.at(k * pitch + i) = rowAt(k)[i];
            }
        }
        end = (height - 1) * pitch + n;
    }
    if (extent) *extent = end;
    return out;
}

}  // namespace rawmodel
