// A plain per-pixel model of shear and rotation, written from their
// definitions: pictures as colours (0x00RRGGBB) whatever the page's format,
// every line moved and blended one pixel at a time. The kernel tests and the
// deskew tests compare the library's pages with it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/rotate/rounded_trig.h"
#include "model/page.h"

namespace rotmodel {

struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    Picture() = default;
    Picture(std::int32_t w, std::int32_t h, std::uint32_t fill)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint32_t& at(std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::uint32_t EntryColour(const tvx::ColourEntry& e) {
    return static_cast<std::uint32_t>(e.red) << 16 | static_cast<std::uint32_t>(e.green) << 8 | e.blue;
}

// The colour of a pixel: a Mono1 bit or a Palette8 index through the colour
// table, a Gray8 level as (g, g, g), an Rgb24 pixel's bytes.
inline std::uint32_t ColourAt(const tvx::Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case tvx::kMono1: return EntryColour(page.colours[(row[x / 8] >> (7 - x % 8)) & 1]);
    case tvx::kGray8: return row[x] * 0x010101u;
    case tvx::kPalette8: return EntryColour(page.colours[row[x]]);
    default: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    }
}

inline Picture Of(const tvx::Page& page) {
    Picture p(page.Width(), page.Height(), 0);
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) p.at(x, y) = ColourAt(page, x, y);
    return p;
}

inline ::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << "size " << actual.width << " x " << actual.height << ", expected "
                                             << expected.width << " x " << expected.height;
    for (std::int32_t y = 0; y < expected.height; ++y)
        for (std::int32_t x = 0; x < expected.width; ++x)
            if (expected.at(x, y) != actual.at(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << actual.at(x, y) << ", expected " << expected.at(x, y);
    return ::testing::AssertionSuccess();
}

// The growth of a shear along n lines.
struct Span {
    double offset = 0.0;
    std::int32_t extent = 0;
};
inline Span Extent(double t, std::int64_t n) {
    if (n - 1 <= 0 || t == 0.0) return {};
    const double a = std::fabs(t) * static_cast<double>(n - 1);
    const double whole = std::floor(a);
    return {t > 0.0 ? 0.0 : a, static_cast<std::int32_t>(whole) + (a - whole >= 1.0 / 512.0 ? 1 : 0)};
}

// Line k of a picture (a row, or a column for a vertical shear).
inline std::uint32_t& LinePixel(Picture& p, bool horizontal, std::int32_t k, std::int32_t j) {
    return horizontal ? p.at(j, k) : p.at(k, j);
}
inline std::uint32_t LinePixel(const Picture& p, bool horizontal, std::int32_t k, std::int32_t j) {
    return horizontal ? p.at(j, k) : p.at(k, j);
}

inline std::uint32_t Blend(std::uint32_t c, std::uint32_t p, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t cc = (c >> shift) & 0xFF, pp = (p >> shift) & 0xFF;
        out |= (cc - ((cc * w) >> 16) + ((pp * w) >> 16)) << shift;
    }
    return out;
}

// Whole pixels: line k is background, the line moved by trunc(k t + offset
// + 0.5), background. Smooth: the line moved by floor(v), v = k t + offset
// (0 if negative); when the fraction f exceeds 1/512, the len + 1 pixels
// from the moved start blend with their predecessors at trunc(f 65536),
// each from the values before blending, the background before the first.
inline Picture Shear(const Picture& in, double t, bool horizontal, bool smooth, std::uint32_t background) {
    const std::int32_t lines = horizontal ? in.height : in.width;
    const std::int32_t length = horizontal ? in.width : in.height;
    const Span span = Extent(t, lines);
    Picture out(in.width + (horizontal ? span.extent : 0), in.height + (horizontal ? 0 : span.extent), background);
    const std::int32_t outLength = length + span.extent;
    for (std::int32_t k = 0; k < lines; ++k) {
        std::int64_t start;
        double fraction = 0.0;
        if (smooth) {
            double v = k * t + span.offset;
            if (v < 0) v = 0;
            start = static_cast<std::int64_t>(std::floor(v));
            fraction = v - std::floor(v);
        } else {
            start = static_cast<std::int64_t>(std::trunc(k * t + span.offset + 0.5));
        }
        const bool blend = smooth && fraction > 1.0 / 512.0;
        if (start < 0 || start + length + (blend ? 1 : 0) > outLength) {
            ADD_FAILURE() << "line " << k << " leaves the sheared page";
            return out;
        }
        std::vector<std::uint32_t> line(static_cast<std::size_t>(outLength), background);
        for (std::int32_t j = 0; j < length; ++j) line[static_cast<std::size_t>(start + j)] = LinePixel(in, horizontal, k, j);
        if (blend) {
            const std::uint32_t w = static_cast<std::uint32_t>(fraction * 65536.0);
            const std::vector<std::uint32_t> before = line;
            for (std::int32_t j = 0; j <= length; ++j) {
                const std::size_t at = static_cast<std::size_t>(start + j);
                const std::uint32_t c = before[at], p = j == 0 ? background : before[at - 1];
                if (c != p) line[at] = Blend(c, p, w);
            }
        }
        for (std::int32_t j = 0; j < outLength; ++j) LinePixel(out, horizontal, k, j) = line[static_cast<std::size_t>(j)];
    }
    return out;
}

// A smooth shear of exactly 45 degrees moves lines by whole pixels.
inline double SnapDiagonal(double t) { return std::fabs(std::fabs(t) - 1.0) < 1e-12 ? (t > 0 ? 1.0 : -1.0) : t; }

// The pixel at (x, y) lands at (y, W - 1 - x).
inline Picture QuarterTurn(const Picture& in) {
    Picture out(in.height, in.width, 0);
    for (std::int32_t y = 0; y < in.height; ++y)
        for (std::int32_t x = 0; x < in.width; ++x) out.at(y, in.width - 1 - x) = in.at(x, y);
    return out;
}

struct Rotation {
    Picture picture;
    bool copy = false;  // neither a quarter turn nor a shear
    std::int32_t quarters = 0;
    std::int32_t extents[3] = {0, 0, 0};
    std::int32_t shearedWidth = 0, shearedHeight = 0;
    std::int32_t cropX = 0, cropY = 0;
};

// Rotation by `degrees`: normalise, quarter turns, three shears by
// tan(theta / 2), -sin theta, tan(theta / 2) (each left out when its extent
// is 0), then the bounding box, centred, an odd difference widening the
// box, an axis kept whole where the box does not fit.
inline Rotation Rotate(const Picture& in, double degrees, std::uint32_t background, bool smooth) {
    Rotation r;
    double a = degrees - 360.0 * std::trunc(degrees / 360.0);
    while (a < -45.0) a += 360.0;
    while (a >= 315.0) a -= 360.0;
    r.quarters = a > 225.0 ? 3 : a > 135.0 ? 2 : a > 45.0 ? 1 : 0;
    const double theta = (a - 90.0 * r.quarters) * tvx::kPi / 180.0;
    const double s = tvx::RoundedSin(theta), c = tvx::RoundedCos(theta), u = tvx::RoundedTan(theta / 2.0);
    Picture p = in;
    for (int q = 0; q < r.quarters; ++q) p = QuarterTurn(p);
    const std::int32_t w0 = p.width, h0 = p.height;
    const double factors[3] = {u, -s, u};
    for (int i = 0; i < 3; ++i) {
        const bool horizontal = i != 1;
        r.extents[i] = Extent(factors[i], horizontal ? p.height : p.width).extent;
        if (r.extents[i] > 0) p = Shear(p, factors[i], horizontal, smooth, background);
    }
    r.shearedWidth = p.width;
    r.shearedHeight = p.height;
    if (r.quarters == 0 && !r.extents[0] && !r.extents[1] && !r.extents[2]) {
        r.copy = true;
        r.picture = in;
        return r;
    }
    auto axis = [&](double along, double across, std::int32_t sheared, std::int32_t& offset, std::int32_t& size) {
        std::int64_t box = static_cast<std::int64_t>(std::ceil(along * c + across * std::fabs(s)));
        std::int64_t d = sheared - box;
        if (d % 2 != 0) {
            d -= 1;
            box += 1;
        }
        offset = d < 0 ? 0 : static_cast<std::int32_t>(d / 2);
        size = d < 0 ? sheared : static_cast<std::int32_t>(box);
    };
    std::int32_t width = 0, height = 0;
    axis(w0, h0, p.width, r.cropX, width);
    axis(h0, w0, p.height, r.cropY, height);
    r.picture = Picture(width, height, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) r.picture.at(x, y) = p.at(r.cropX + x, r.cropY + y);
    return r;
}

}  // namespace rotmodel
