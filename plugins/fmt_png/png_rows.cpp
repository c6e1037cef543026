// Row kernels from unfiltered PNG rows (big-endian 16-bit samples, packed
// samples below 8 bits with the leftmost in the high bits) to page rows.
#include <cstring>

#include "png_internal.h"

namespace tvx_png {

namespace {

// Turns one unfiltered file row into one page row. KernelFor picks the conversion from colour type
// and depth, or returns null when the file row already is the page row and can be decoded straight
// into the page. The kernels keep no state: what depends on the file comes in through RowTables,
// which PrepareTables must fill before a kernel runs. LayoutOf fixes the row sizes and page format
// that the kernels' output has to match, and InterlacedRows tells reader and writer how many rows
// an Adam7 image passes through.
inline std::uint32_t Be16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) << 8 | p[1]; }

// Grey or palette samples of 8 bits through the level table.
void MapRow8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    // The table has an entry for each byte value, so no range check is needed. KernelFor picks
    // this only for 8-bit grey with a transparent level, where that one level turns white.
    for (std::uint32_t x = 0; x < width; ++x) out[x] = t.level[in[x]];
}

// 2- and 4-bit samples: one table entry per file byte holds its mapped samples.
template <unsigned Depth>
void ExpandRow(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    constexpr unsigned perByte = 8 / Depth;
    const std::uint32_t whole = width / perByte;
    for (std::uint32_t i = 0; i < whole; ++i) {
        const std::uint32_t samples = t.expanded[in[i]];
        // Copies perByte bytes, not always four, so 4-bit rows don't write past their two pixels.
        // For 2-bit grey, byte 0x1B holds samples 0, 1, 2, 3, and its entry 0xFFAA5500 lands as 0,
        // 85, 170, 255.
        std::memcpy(out + i * perByte, &samples, perByte);  // little-endian: the leftmost first
    }
    // Without this return, a width that fills its last byte would read one byte past the file row.
    if (width % perByte == 0) return;
    std::uint32_t samples = t.expanded[in[whole]];
    // Takes only the pixels that remain and ignores the padding bits. At 2 bits and width 5, one
    // pixel comes from the second byte.
    for (std::uint32_t x = whole * perByte; x < width; ++x, samples >>= 8) out[x] = static_cast<std::uint8_t>(samples);
}

void Grey16Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t key = t.transparentKey ? t.key[0] : 0x10000u;  // no 16-bit sample equals 0x10000
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t v = Be16(in + 2 * x);
        // The key is compared before reduction: 0x1234 and 0x1235 both reduce to 18, but only an
        // exact match may turn white.
        out[x] = static_cast<std::uint8_t>(v == key ? 255u : Reduce16(v));
    }
}

void GreyAlpha8Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(OverWhite8(in[2 * x], in[2 * x + 1]));
}

void GreyAlpha16Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x)
        out[x] = static_cast<std::uint8_t>(Reduce16(OverWhite16(Be16(in + 4 * x), Be16(in + 4 * x + 2))));
}

void Rgb8Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        const std::uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

void Rgb8KeyRow(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        // All three samples must match; a pixel that shares only one or two with the key keeps its
        // colour.
        const bool key = in[0] == t.key[0] && in[1] == t.key[1] && in[2] == t.key[2];
        const std::uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = key ? 255 : b;
        out[1] = key ? 255 : g;
        out[2] = key ? 255 : r;
    }
}

void Rgb16Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    for (std::uint32_t x = 0; x < width; ++x, in += 6, out += 3) {
        const std::uint32_t r = Be16(in), g = Be16(in + 2), b = Be16(in + 4);
        // One kernel serves 16-bit RGB with and without a key, so the flag is tested here; the key
        // entries mean nothing when it is false.
        const bool key = t.transparentKey && r == t.key[0] && g == t.key[1] && b == t.key[2];
        out[0] = static_cast<std::uint8_t>(key ? 255u : Reduce16(b));
        out[1] = static_cast<std::uint8_t>(key ? 255u : Reduce16(g));
        out[2] = static_cast<std::uint8_t>(key ? 255u : Reduce16(r));
    }
}

void Rgba8Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        const std::uint32_t a = in[3];
        out[0] = static_cast<std::uint8_t>(OverWhite8(in[2], a));
        out[1] = static_cast<std::uint8_t>(OverWhite8(in[1], a));
        out[2] = static_cast<std::uint8_t>(OverWhite8(in[0], a));
    }
}

void Rgba16Row(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x, in += 8, out += 3) {
        const std::uint32_t a = Be16(in + 6);
        out[0] = static_cast<std::uint8_t>(Reduce16(OverWhite16(Be16(in + 4), a)));
        out[1] = static_cast<std::uint8_t>(Reduce16(OverWhite16(Be16(in + 2), a)));
        out[2] = static_cast<std::uint8_t>(Reduce16(OverWhite16(Be16(in), a)));
    }
}

}  // namespace

// Must agree with LayoutOf: null is right only where file row and page row have the same bytes.
// The flag comes from PrepareTables, so that runs first.
RowKernel KernelFor(const Header& header, bool transparentKey) {
    const unsigned depth = header.bitDepth;
    switch (header.colourType) {
    case kGrey:
        if (depth == 1) return nullptr;  // Mono1: the table makes a transparent level white
        if (depth == 2) return &ExpandRow<2>;
        if (depth == 4) return &ExpandRow<4>;
        if (depth == 8) return transparentKey ? &MapRow8 : nullptr;
        return &Grey16Row;
    case kIndexed:
        // Palette files fill the level table with the identity, so the grey expander unpacks
        // indexes unchanged.
        if (depth == 2) return &ExpandRow<2>;
        if (depth == 4) return &ExpandRow<4>;
        return nullptr;  // 1-bit Mono1 and 8-bit Palette8 rows are the file's rows
    case kGreyAlpha: return depth == 8 ? &GreyAlpha8Row : &GreyAlpha16Row;
    case kRgb:
        if (depth == 8) return transparentKey ? &Rgb8KeyRow : &Rgb8Row;
        return &Rgb16Row;
    default: return depth == 8 ? &Rgba8Row : &Rgba16Row;
    }
}

// Counts the rows of the seven Adam7 passes, leaving out passes that hold no pixels. A 3 x 3 image
// has 1 + 0 + 0 + 1 + 1 + 2 + 1 = 6 rows.
std::uint32_t InterlacedRows(std::uint32_t width, std::uint32_t height) {
    static const std::uint32_t xStart[7] = {0, 4, 0, 2, 0, 1, 0};
    static const std::uint32_t yStart[7] = {0, 0, 4, 0, 2, 0, 1}, yStep[7] = {8, 8, 8, 4, 4, 2, 2};
    // The passes add up to nearly twice the height, so a 32-bit sum could wrap; the result is
    // capped instead.
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (width > xStart[pass] && height > yStart[pass]) rows += (height - yStart[pass] + yStep[pass] - 1) / yStep[pass];
    return rows > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rows);
}

bool LayoutOf(const Header& header, PageLayout& layout) {
    // Samples per pixel, indexed by PNG colour type; the zeros stand at 1 and 5, which PNG does
    // not define.
    static const std::uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::uint32_t fileBits = header.bitDepth * channels[header.colourType % 7];
    const bool mono = header.bitDepth == 1 && (header.colourType == kGrey || header.colourType == kIndexed);
    layout.fileBits = fileBits;
    layout.pixelFormat = mono                                 ? TVX_MONO1
                         : header.colourType == kIndexed      ? TVX_PALETTE8
                         : header.colourType == kGrey || header.colourType == kGreyAlpha ? TVX_GRAY8
                                                              : TVX_RGB24;
    const std::uint64_t width = header.width;
    const std::uint64_t fileRow = (width * fileBits + 7) / 8;
    const std::uint64_t pageRow = mono ? (width + 7) / 8 : layout.pixelFormat == TVX_RGB24 ? width * 3 : width;
    // Page rows are padded to a multiple of four bytes: 5 RGB pixels take 15 bytes and get a
    // stride of 16.
    const std::uint64_t stride = (pageRow + 3) & ~std::uint64_t{3};
    // The file row needs its own limit, as 16-bit RGBA takes 8 bytes a pixel against 3 in the
    // page. Testing the stride first keeps the product within 64 bits. On false, the row sizes are
    // left unset.
    if (fileRow >= 0x80000000u || stride >= 0x80000000u || stride * header.height >= 0x7FFFFFF0u) return false;
    layout.fileRowBytes = static_cast<std::uint32_t>(fileRow);
    layout.stride = static_cast<std::uint32_t>(stride);
    return true;
}

}  // namespace tvx_png
