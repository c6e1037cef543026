// GIF files for tests, written here from the format's definition apart from
// giflib and the plug-in (frames at any place and size, local and global
// tables, graphic control extensions, interlacing; the image data coded as
// LZW that restarts its table often, so every code is a literal), and a
// model of what each frame shows: frames composited on a white screen as
// their disposal says, transparent pixels leaving what lies beneath.
#pragma once

#include <cstdint>
#include <vector>

namespace tvxtest {

// The indexes must hold width * height entries in display order, even for an interlaced frame,
// since BuildGif reorders the rows itself.
struct GifFrameSpec {
    std::uint32_t left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    std::vector<std::uint32_t> localTable;  // 0xRRGGBB; empty: none
    int disposal = -1;                      // -1: no graphic control extension
    int transparent = -1;
    std::vector<std::uint8_t> indexes;  // rows top first
};

struct GifSpec {
    std::uint32_t width = 1, height = 1;
    std::vector<std::uint32_t> globalTable;
    std::uint8_t background = 0;
    std::vector<GifFrameSpec> frames;
};

// The smallest number of bits, at least 1, whose power of two holds the entries: 2 gives 1, 5
// gives 3, 256 gives 8.
inline std::uint32_t GifTableBits(std::size_t entries) {
    std::uint32_t bits = 1;
    while ((1u << bits) < entries) ++bits;
    return bits;
}

// Writes the header, the screen descriptor and global table, then for each frame its optional
// control extension, descriptor, local table and coded data, and last the trailer. Sizes are not
// checked, so each index must be below the frame's clear code, or it would be read as a control
// code.
inline std::vector<std::uint8_t> BuildGif(const GifSpec& spec) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto table = [&](const std::vector<std::uint32_t>& colours) {
        // The format stores only table sizes that are powers of two, so the rest is filled with
        // black: 5 colours are written as 8 entries.
        const std::uint32_t size = 1u << GifTableBits(colours.size());
        for (std::uint32_t i = 0; i < size; ++i) {
            const std::uint32_t c = i < colours.size() ? colours[i] : 0;
            out.push_back(static_cast<std::uint8_t>(c >> 16));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
            out.push_back(static_cast<std::uint8_t>(c));
        }
    };
    put16(spec.width);
    put16(spec.height);
    // The top bit announces a global table and the low three bits hold its size bits less one, so
    // 4 colours give 0xF1.
    out.push_back(static_cast<std::uint8_t>(spec.globalTable.empty() ? 0x70 : 0xF0 | (GifTableBits(spec.globalTable.size()) - 1)));
    out.push_back(spec.background);
    out.push_back(0);
    if (!spec.globalTable.empty()) table(spec.globalTable);
    for (const GifFrameSpec& f : spec.frames) {
        if (f.disposal >= 0 || f.transparent >= 0) {
            const int disposal = f.disposal < 0 ? 0 : f.disposal;
            // Disposal sits above the two lowest bits and bit 0 says that the transparent index
            // counts: disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
            out.insert(out.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(disposal << 2 | (f.transparent >= 0 ? 1 : 0)), 0, 0,
                                   static_cast<std::uint8_t>(f.transparent < 0 ? 0 : f.transparent), 0});
        }
        out.push_back(0x2C);
        put16(f.left);
        put16(f.top);
        put16(f.width);
        put16(f.height);
        const std::size_t entries = f.localTable.empty() ? spec.globalTable.size() : f.localTable.size();
        out.push_back(static_cast<std::uint8_t>((f.localTable.empty() ? 0 : 0x80 | (GifTableBits(f.localTable.size()) - 1)) |
                                                (f.interlaced ? 0x40 : 0)));
        if (!f.localTable.empty()) table(f.localTable);
        // The rows in the order the file holds them.
        std::vector<std::uint32_t> rows;
        // Four passes visit each row once; a height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        if (f.interlaced) {
            const std::uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (std::uint32_t y = start[pass]; y < f.height; y += step[pass]) rows.push_back(y);
        } else {
            for (std::uint32_t y = 0; y < f.height; ++y) rows.push_back(y);
        }
        // GIF needs a code size of at least 2 even for two colours. It also keeps clear - 2 above
        // 0, so the restart count below can be reached.
        const std::uint32_t minimum = entries == 0 ? 8 : GifTableBits(entries) < 2 ? 2 : GifTableBits(entries);
        out.push_back(static_cast<std::uint8_t>(minimum));
        const std::uint32_t clear = 1u << minimum, width = minimum + 1;
        std::vector<std::uint8_t> data;
        std::uint32_t acc = 0, bits = 0, literals = 0;
        // Packs codes lowest bit first; fewer than 8 bits stay in acc between calls, so the next
        // code is placed directly above them.
        auto code = [&](std::uint32_t c) {
            acc |= c << bits;
            bits += width;
            while (bits >= 8) {
                data.push_back(static_cast<std::uint8_t>(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        code(clear);
        for (std::uint32_t y : rows)
            for (std::uint32_t x = 0; x < f.width; ++x) {
                code(f.indexes[static_cast<std::size_t>(y) * f.width + x]);
                // Before the decoder's table would need a wider code.
                if (++literals == clear - 2) {
                    // With minimum 2, clear is 4, the end code 5 and the first free code 6. Two
                    // literals after a clear add only entry 6; a third would add 7 and fill the
                    // 3-bit range, so the table restarts here and the width stays fixed.
                    code(clear);
                    literals = 0;
                }
            }
        code(clear + 1);
        if (bits) data.push_back(static_cast<std::uint8_t>(acc));
        // Data goes out in blocks of at most 255 bytes, each led by its length: 600 bytes become
        // 255, 255 and 90. The zero length after the loop ends the image.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = data.size() - at < 255 ? data.size() - at : 255;
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// What each frame shows, 0xRRGGBB, rows top first.
inline std::vector<std::vector<std::uint32_t>> ComposeGif(const GifSpec& spec) {
    const std::uint32_t w = spec.width, h = spec.height;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(w) * h, 0xFFFFFF), saved;
    std::vector<std::vector<std::uint32_t>> pages;
    const GifFrameSpec* last = nullptr;
    for (const GifFrameSpec& f : spec.frames) {
        // The previous frame's disposal is applied only now, so its stored page still shows it in
        // full. Disposal 2 clears its rectangle, cut to the screen, to white and not to
        // spec.background.
        if (last && last->disposal == 2) {
            for (std::uint32_t y = last->top; y < last->top + last->height && y < h; ++y)
                for (std::uint32_t x = last->left; x < last->left + last->width && x < w; ++x) screen[y * w + x] = 0xFFFFFF;
        } else if (last && last->disposal == 3) {
            screen = saved;
        }
        // Taken after the previous disposal and before this frame is drawn, so disposal 3 brings
        // back exactly what lay beneath it.
        if (f.disposal == 3) saved = screen;
        const std::vector<std::uint32_t>& colours = f.localTable.empty() ? spec.globalTable : f.localTable;
        for (std::uint32_t y = 0; y < f.height; ++y)
            for (std::uint32_t x = 0; x < f.width; ++x) {
                const int index = f.indexes[static_cast<std::size_t>(y) * f.width + x];
                // A transparent value of -1 matches no index, because indexes are unsigned bytes;
                // pixels outside the screen are dropped.
                if (index == f.transparent || f.left + x >= w || f.top + y >= h) continue;
                // Without any table the index becomes a grey, 10 giving 0x0A0A0A; an index past
                // the given colours is black, like the entries BuildGif pads with.
                screen[(f.top + y) * w + f.left + x] =
                    colours.empty() ? static_cast<std::uint32_t>(index) * 0x010101u
                                    : static_cast<std::size_t>(index) < colours.size() ? colours[static_cast<std::size_t>(index)] : 0;
            }
        pages.push_back(screen);
        last = &f;
    }
    return pages;
}

}  // namespace tvxtest
