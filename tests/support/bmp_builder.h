// Builds BMP files in memory for tests: any header size, orientation, depth,
// compression, palette, masks, and header values that lie.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tvxtest {

struct BmpRecipe {
    std::uint32_t headerSize = 40;  // 12: OS/2 core header; other sizes use the 40-byte layout, cut or extended
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top row first
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint8_t> palette;  // as stored: 4 bytes an entry, 3 after a core header
    // Red, green, blue (, alpha): inside headers of 52 bytes or more,
    // otherwise right after the header.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint8_t> pixels;  // the pixel data as stored
    std::size_t gap = 0;               // zero bytes between the tables and the pixel data
    std::int64_t fileSize = -1;        // the file header's value; -1: the true size
    std::int64_t dataOffset = -1;      // -1: where the pixel data really starts
};

inline void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    PutU16(b, at, v);
    PutU16(b, at + 2, v >> 16);
}

inline std::uint32_t GetU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Appends bytes (resize and copy: GCC 12 warns wrongly about vector::insert
// of one vector at the end of another at -O3).
inline void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    const std::size_t at = to.size();
    to.resize(at + bytes.size());
    std::memcpy(to.data() + at, bytes.data(), bytes.size());
}

inline std::vector<std::uint8_t> BuildBmp(const BmpRecipe& s) {
    std::vector<std::uint8_t> header(s.headerSize, 0);
    if (s.headerSize == 12) {
        PutU32(header, 0, 12);
        PutU16(header, 4, static_cast<std::uint32_t>(s.width));
        PutU16(header, 6, static_cast<std::uint32_t>(s.height));
        PutU16(header, 8, 1);
        PutU16(header, 10, s.bitCount);
    } else {
        std::vector<std::uint8_t> full(40, 0);
        PutU32(full, 0, s.headerSize);
        PutU32(full, 4, static_cast<std::uint32_t>(s.width));
        PutU32(full, 8, static_cast<std::uint32_t>(s.height));
        PutU16(full, 12, 1);
        PutU16(full, 14, s.bitCount);
        PutU32(full, 16, s.compression);
        PutU32(full, 24, 2835);
        PutU32(full, 28, 2835);
        PutU32(full, 32, s.coloursUsed);
        for (std::size_t i = 0; i < header.size() && i < 40; ++i) header[i] = full[i];
        if (s.headerSize >= 52)
            for (std::size_t i = 0; i < s.masks.size() && 44 + 4 * i <= s.headerSize; ++i)
                PutU32(header, 40 + 4 * i, s.masks[i]);
    }
    std::vector<std::uint8_t> file(14, 0);
    Append(file, header);
    if (s.headerSize < 52)
        for (std::uint32_t mask : s.masks) {
            file.resize(file.size() + 4);
            PutU32(file, file.size() - 4, mask);
        }
    Append(file, s.palette);
    file.resize(file.size() + s.gap, 0);
    const std::size_t offset = file.size();
    Append(file, s.pixels);
    file[0] = 'B';
    file[1] = 'M';
    PutU32(file, 2, s.fileSize >= 0 ? static_cast<std::uint32_t>(s.fileSize) : static_cast<std::uint32_t>(file.size()));
    PutU32(file, 10, s.dataOffset >= 0 ? static_cast<std::uint32_t>(s.dataOffset) : static_cast<std::uint32_t>(offset));
    return file;
}

// Stored pixel data from picture rows given top row first: each row padded
// to 4 bytes, the rows written bottom row first unless topDown.
inline std::vector<std::uint8_t> StoreRows(const std::vector<std::vector<std::uint8_t>>& rows, bool topDown = false) {
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[topDown ? i : rows.size() - 1 - i];
        Append(data, row);
        data.resize((data.size() + 3) & ~std::size_t{3}, 0);
    }
    return data;
}

// A palette of n entries blue, green, red (, 0), entry i = (i, 255 - i, 3i).
inline std::vector<std::uint8_t> TestPalette(int n, int entryBytes = 4) {
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < n; ++i) {
        palette.push_back(static_cast<std::uint8_t>(i));
        palette.push_back(static_cast<std::uint8_t>(255 - i));
        palette.push_back(static_cast<std::uint8_t>(3 * i));
        if (entryBytes == 4) palette.push_back(0);
    }
    return palette;
}

}  // namespace tvxtest
