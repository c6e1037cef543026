// How far a shear moves the lines of a page: line k (a row of a horizontal
// shear, a column of a vertical one) moves by k x factor + offset pixels,
// the offset making the smallest move 0.
#pragma once

#include <cstdint>

namespace tvx {

struct ShearSpan {
    double offset;
    std::int32_t extent;  // pixels the page grows by
};

// For a shear along `lines` lines: a = |factor| x (lines - 1); the extent is
// floor(a), plus 1 when the fraction of a is at least 1/512; the offset is 0
// for a positive factor and a for a negative one. One line or a factor of 0
// moves nothing.
ShearSpan ShearExtent(double factor, std::int32_t lines);

// A page of width x height grown by `extent` columns (horizontal) or rows
// (vertical); false when the size does not fit a page's 32-bit size.
bool GrowBy(std::int32_t width, std::int32_t height, bool horizontal, std::int32_t extent, std::int32_t& newWidth,
            std::int32_t& newHeight);

// Whole-pixel move of line k: trunc(k x factor + offset + 0.5), kept within
// 0 .. extent.
std::int32_t WholeShift(double factor, const ShearSpan& span, std::int32_t k);

// Smooth move of line k: v = k x factor + offset (0 if negative); `whole` is
// floor(v) and `weight` the fraction in 16.16 fixed point, trunc(f x 65536),
// or 0 when the fraction is at most 1/512. A weighted line covers one pixel
// more than its length, and stays within the extent.
struct SmoothShift {
    std::int32_t whole;
    std::uint32_t weight;
};
SmoothShift SmoothShiftOf(double factor, const ShearSpan& span, std::int32_t k);

// A smooth shear at exactly 45 degrees: tan(pi / 4) as a double is one ulp
// below 1, which would move every line one pixel short and blend it; a
// factor within 1e-12 of +-1 becomes +-1 so that lines move by whole pixels.
double SnapDiagonal(double factor);

}  // namespace tvx
