// Row kernels: one row of a file's samples (planes interleaved, 16-bit
// samples in the machine's order as libtiff delivers them) into one page
// row. Alpha is composited over white: unassociated alpha as c x a + 255 x
// (255 - a), associated (premultiplied) alpha as c + 255 - a, rounded.
#include <cstring>

#include "tiff_internal.h"

namespace tvx_tiff {

namespace {

// Copies the two bytes out because a row pointer need not be aligned for a 16-bit read. No swap is
// made, so the samples must already be in machine order.
std::uint16_t Sample16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// c and a are 0 to 255. Adding 255 before subtracting a keeps the unsigned sum from wrapping.
// Premultiplied c should not exceed a: c 100, a 128 gives 227. If it does, as with c 200, a 100,
// the sum 355 is clamped to 255 instead of being cut to its low byte.
std::uint8_t Composite8(std::uint32_t c, std::uint32_t a, bool associated) {
    if (associated) {
        const std::uint32_t v = c + 255u - a;
        return static_cast<std::uint8_t>(v > 255u ? 255u : v);
    }
    return static_cast<std::uint8_t>(OverWhite8(c, a));
}

// Blends at full 16-bit precision and reduces to 8 bits only at the end, so the alpha sum is not
// made from already shortened values.
std::uint8_t Composite16(std::uint32_t c, std::uint32_t a, bool associated) {
    if (associated) {
        const std::uint32_t v = c + 65535u - a;
        return static_cast<std::uint8_t>(Reduce16(v > 65535u ? 65535u : v));
    }
    return static_cast<std::uint8_t>(Reduce16(OverWhite16(c, a)));
}

// One input byte holds four pixels, and its table entry holds their four output bytes. Grey and
// palette rows both come here; only the contents of t.expanded differ.
void Unpack2(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const std::uint32_t v = t.expanded[*in++];
        std::memcpy(out + x, &v, 4);
    }
    // Width 6 copies four pixels in the loop and takes two here, low byte first. The test also
    // stops a read past the row when width is a multiple of 4.
    if (x < width) {
        const std::uint32_t v = t.expanded[*in];
        for (std::uint32_t k = 0; x < width; ++x, ++k) out[x] = static_cast<std::uint8_t>(v >> (8 * k));
    }
}

// Two pixels per input byte, so only the low two bytes of each table entry are used. With an odd
// width the last byte gives just its first pixel.
void Unpack4(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    std::uint32_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const std::uint32_t v = t.expanded[*in++];
        out[x] = static_cast<std::uint8_t>(v);
        out[x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    if (x < width) out[x] = static_cast<std::uint8_t>(t.expanded[*in]);
}

// A negative t.alpha means no alpha; otherwise it is the index of the alpha sample within the
// pixel. Stepping by t.samples skips extra samples.
void Grey8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = t.samples;
    if (t.alpha < 0) {
        for (std::uint32_t x = 0; x < width; ++x, in += n) out[x] = t.level[in[0]];
        return;
    }
    const std::uint32_t a = static_cast<std::uint32_t>(t.alpha);
    for (std::uint32_t x = 0; x < width; ++x, in += n) {
        // Premultiplied grey of a min-is-white file is ink: take its light first.
        const std::uint32_t c = t.minIsWhite && t.associated ? in[a] - (in[a] < in[0] ? in[a] : in[0]) : t.level[in[0]];
        // For premultiplied min-is-white, ink 50 under alpha 200 leaves light 150, which
        // composites to 205. Ink above alpha gives 0, since the smaller of the two is subtracted.
        out[x] = Composite8(c, in[a], t.associated);
    }
}

void Grey16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = 2 * t.samples;
    for (std::uint32_t x = 0; x < width; ++x, in += n) {
        std::uint32_t c = Sample16(in);
        if (t.alpha < 0) {
            out[x] = static_cast<std::uint8_t>(Reduce16(t.minIsWhite ? 65535u - c : c));
            continue;
        }
        const std::uint32_t a = Sample16(in + 2 * t.alpha);
        // Associated ink is inverted against its own alpha, not against 65535: alpha 40000 and ink
        // 10000 leave 30000. The minimum keeps the unsigned subtraction from wrapping.
        if (t.minIsWhite) c = t.associated ? a - (a < c ? a : c) : 65535u - c;
        out[x] = Composite16(c, a, t.associated);
    }
}

// Output is three bytes per pixel in blue, green, red order, the reverse of the input samples.
void Rgb8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = t.samples;
    if (t.alpha < 0) {
        for (std::uint32_t x = 0; x < width; ++x, in += n, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return;
    }
    const std::uint32_t k = static_cast<std::uint32_t>(t.alpha);
    for (std::uint32_t x = 0; x < width; ++x, in += n, out += 3) {
        const std::uint32_t a = in[k];
        out[0] = Composite8(in[2], a, t.associated);
        out[1] = Composite8(in[1], a, t.associated);
        out[2] = Composite8(in[0], a, t.associated);
    }
}

void Rgb16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = 2 * t.samples;
    for (std::uint32_t x = 0; x < width; ++x, in += n, out += 3) {
        const std::uint32_t r = Sample16(in), g = Sample16(in + 2), b = Sample16(in + 4);
        if (t.alpha < 0) {
            out[0] = static_cast<std::uint8_t>(Reduce16(b));
            out[1] = static_cast<std::uint8_t>(Reduce16(g));
            out[2] = static_cast<std::uint8_t>(Reduce16(r));
            continue;
        }
        // t.alpha counts samples, so it is doubled to give a byte offset.
        const std::uint32_t a = Sample16(in + 2 * t.alpha);
        out[0] = Composite16(b, a, t.associated);
        out[1] = Composite16(g, a, t.associated);
        out[2] = Composite16(r, a, t.associated);
    }
}

// The fourth sample, black, is applied to each of the other three. Samples after it are skipped,
// and t.alpha is not consulted.
void Cmyk8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = t.samples;
    for (std::uint32_t x = 0; x < width; ++x, in += n, out += 3) {
        out[0] = InkToLight(in[2], in[3]);
        out[1] = InkToLight(in[1], in[3]);
        out[2] = InkToLight(in[0], in[3]);
    }
}

void Cmyk16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint32_t n = 2 * t.samples;
    for (std::uint32_t x = 0; x < width; ++x, in += n, out += 3) {
        // Inks are reduced to 8 bits first so that InkToLight serves both depths; black is reduced
        // once per pixel.
        const std::uint32_t k = Reduce16(Sample16(in + 6));
        out[0] = InkToLight(Reduce16(Sample16(in + 4)), k);
        out[1] = InkToLight(Reduce16(Sample16(in + 2)), k);
        out[2] = InkToLight(Reduce16(Sample16(in)), k);
    }
}

// Indexes are not checked, so t.colours must hold 3 bytes for every index that can occur, 196608
// for the full 16-bit range. Entries are copied as they stand and must already be in output byte
// order.
void Palette16(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& t) {
    const std::uint8_t* colours = t.colours.data();
    for (std::uint32_t x = 0; x < width; ++x, in += 2, out += 3) std::memcpy(out, colours + 3u * Sample16(in), 3);
}

// libtiff's RGBA pixels: red in the low byte, alpha in the high byte,
// colours already premultiplied.
void Rgba(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables&) {
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        const std::uint32_t a = in[3];
        out[0] = Composite8(in[2], a, true);
        out[1] = Composite8(in[1], a, true);
        out[2] = Composite8(in[0], a, true);
    }
}

}  // namespace

// A null result means there is no kernel to run for this layout, so the caller must test for it
// before calling.
RowKernel KernelFor(const Plan& plan, const RowTables& tables) {
    const std::uint16_t bps = plan.bitsPerSample;
    switch (plan.route) {
    case Route::Bilevel: return nullptr;
    case Route::Grey:
        if (bps == 2) return &Unpack2;
        if (bps == 4) return &Unpack4;
        if (bps == 16) return &Grey16;
        // Plain 8-bit grey needs no kernel. Extra samples or min-is-white do, because samples must
        // then be skipped, blended or mapped through t.level.
        return tables.samples == 1 && !tables.minIsWhite ? nullptr : &Grey8;
    case Route::Palette: return bps == 2 ? &Unpack2 : bps == 4 ? &Unpack4 : nullptr;
    case Route::Palette16: return &Palette16;
    case Route::Rgb: return bps == 16 ? &Rgb16 : &Rgb8;
    case Route::Cmyk: return bps == 16 ? &Cmyk16 : &Cmyk8;
    case Route::Rgba: return &Rgba;
    }
    // Reached only if plan.route holds a value outside the cases above.
    return &Rgba;
}

}  // namespace tvx_tiff
