// Pages with known pixels and a plain per-pixel model of them, for the
// internal tests of the geometry kernels.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "model/page.h"

namespace geomtest {

using tvx::Page;

inline std::int32_t RowBytes(const Page& page) {
    return static_cast<std::int32_t>(tvx::RowBytesOf(page.format, page.Width()));
}

// The pixel value at (x, y): the bit, the byte, or blue | green << 8 | red << 16.
inline std::uint32_t PixelAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case tvx::kMono1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case tvx::kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    default: return row[x];
    }
}

inline void SetPixelAt(Page& page, std::int32_t x, std::int32_t y, std::uint32_t value) {
    std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case tvx::kMono1: {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<std::uint8_t>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case tvx::kRgb24:
        row[3 * x] = static_cast<std::uint8_t>(value);
        row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        break;
    default: row[x] = static_cast<std::uint8_t>(value);
    }
}

// A page with pixels of the format and size; every byte of the buffer, fill
// bytes and the bits beyond the width included, is random, so kernels that
// look at padding show up. Indexed pages get a distinct colour per entry.
inline std::unique_ptr<Page> RandomPage(std::int32_t format, std::int32_t width, std::int32_t height,
                                        std::uint32_t seed) {
    std::unique_ptr<Page> page(new Page());
    page->SetShape(format, width, height);
    if (tvx::AllocatePixels(*page) != tvx::kOk) return nullptr;
    std::mt19937 random(seed);
    for (std::int32_t i = 0; i < page->imageSize; ++i) page->bits[i] = static_cast<std::uint8_t>(random());
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    for (int i = 0; i < 256; ++i) {
        if (format == tvx::kMono1 || format == tvx::kPalette8)
            page->colours[i] = tvx::ColourEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(i * 7), 0};
    }
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    return page;
}

// True when the bits beyond the width in the last byte of each Mono1 row
// are 0 (always true for the other formats).
inline bool BitsBeyondWidthAreZero(const Page& page) {
    if (page.format != tvx::kMono1 || page.Width() % 8 == 0) return true;
    const std::int32_t last = RowBytes(page) - 1;
    for (std::int32_t y = 0; y < page.Height(); ++y)
        if ((page.Row(y)[last] & (0xFF >> (page.Width() % 8))) != 0) return false;
    return true;
}

// True when every byte after the pixels of each row is 0: the fill bytes
// and, for Mono1, the bits beyond the width.
inline bool PaddingIsZero(const Page& page) {
    if (!BitsBeyondWidthAreZero(page)) return false;
    const std::int32_t used = RowBytes(page);
    for (std::int32_t y = 0; y < page.Height(); ++y)
        for (std::int32_t i = used; i < page.stride; ++i)
            if (page.Row(y)[i] != 0) return false;
    return true;
}

// A progress function that always goes on.
inline std::int32_t TVX_STDCALL GoOn(std::int32_t, std::uint32_t, void*) { return 1; }

}  // namespace geomtest
