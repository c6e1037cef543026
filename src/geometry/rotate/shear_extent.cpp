/*
 * Turns a shear factor into pixel moves: ShearExtent fixes the offset and growth for a line count,
 * GrowBy sizes the page from that growth, and the two shift functions place each line within it.
 * They need the span made from the same factor and line count.
 */
#include "geometry/rotate/shear_extent.h"

#include <cmath>
#include <cstdint>

namespace tvx {

namespace {
constexpr double kLeastFraction = 1.0 / 512.0;
}

ShearSpan ShearExtent(double factor, std::int32_t lines) {
    if (lines - 1 <= 0 || factor == 0.0) return {0.0, 0};
    const double a = std::fabs(factor) * static_cast<double>(lines - 1);
    const double whole = std::floor(a);
    const std::int32_t extent = static_cast<std::int32_t>(whole) + (a - whole >= kLeastFraction ? 1 : 0);
    return {factor > 0.0 ? 0.0 : a, extent};
}

bool GrowBy(std::int32_t width, std::int32_t height, bool horizontal, std::int32_t extent, std::int32_t& newWidth,
            std::int32_t& newHeight) {
    // Summed in 64 bits so that an oversized page is detected instead of overflowing; the outputs
    // stay untouched on failure.
    const std::int64_t w = static_cast<std::int64_t>(width) + (horizontal ? extent : 0);
    const std::int64_t h = static_cast<std::int64_t>(height) + (horizontal ? 0 : extent);
    if (w > INT32_MAX || h > INT32_MAX) return false;
    newWidth = static_cast<std::int32_t>(w);
    newHeight = static_cast<std::int32_t>(h);
    return true;
}

std::int32_t WholeShift(double factor, const ShearSpan& span, std::int32_t k) {
    const double v = std::trunc(static_cast<double>(k) * factor + span.offset + 0.5);
    // Written negated so that NaN also yields 0.
    if (!(v > 0.0)) return 0;
    return v >= span.extent ? span.extent : static_cast<std::int32_t>(v);
}

SmoothShift SmoothShiftOf(double factor, const ShearSpan& span, std::int32_t k) {
    double v = static_cast<double>(k) * factor + span.offset;
    if (!(v > 0.0)) v = 0.0;
    const double whole = std::floor(v);
    const double fraction = v - whole;
    SmoothShift shift{0, 0};
    // The clamps only guard the buffers; the extent already covers every
    // line by construction.
    if (whole >= span.extent) return {span.extent, 0};
    shift.whole = static_cast<std::int32_t>(whole);
    // The fraction is below 1, so the weight is at most 65535 and fits the 16-bit lanes; 0.5 gives
    // 32768.
    if (fraction > kLeastFraction && shift.whole < span.extent)
        shift.weight = static_cast<std::uint32_t>(fraction * 65536.0);
    return shift;
}

double SnapDiagonal(double factor) {
    if (std::fabs(std::fabs(factor) - 1.0) < 1e-12) return factor > 0.0 ? 1.0 : -1.0;
    return factor;
}

}  // namespace tvx
