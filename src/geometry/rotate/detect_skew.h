// Measuring the slant of text lines on a Gray8 picture.
//
// The profile at an angle a sums the picture along parallel lines that rise
// to the right by a: with t = tan a, column x of line r lies in row
// trunc((W - x) t + 0.5) + r. Each entry is a line's sum over W x 255; the
// score is the sum of the squared differences of neighbouring entries, high
// when the lines follow rows of text. Dark marks on a light page count: a
// picture whose mean level (rounded) is above 128 is inverted first.
#pragma once

#include <cstdint>

#include "frame/result_codes.h"
#include "geometry/rotate/shear_lines.h"
#include "model/page.h"

namespace tvx {

class SkewProfile {
public:
    // Takes a copy of the picture, column by column (inverted when it is
    // light). OutOfMemory when the copy or the line sums cannot be had.
    ResultCode Prepare(std::int32_t width, std::int32_t height, const std::uint8_t* pixels, std::int32_t stride);
    bool Inverted() const { return inverted_; }
    // The score at `degrees`, within -45 .. 45. The lines run over every row
    // they touch: r = -e .. H - 1 for a rising angle, 0 .. H - 1 + e for a
    // falling one, e = trunc(W |t| + 0.5).
    double Score(double degrees);

private:
    std::int32_t width_ = 0, height_ = 0;
    bool inverted_ = false;
    LineBuffer<std::uint8_t> columns_;  // column x at x * height
    LineBuffer<std::uint32_t> sums_;
    LineBuffer<std::uint64_t> totals_;
    LineBuffer<std::uint16_t> group_;
};

// The angle in degrees by which text on the picture rises to the right:
// the best score over -30 .. 30 in whole degrees, then refined around the
// best by steps of 0.5, 0.25, ... 1/64 degree (each step tried below, then
// above the best at the start of its round; only a strictly higher score
// moves the best). A picture without marks gives 0.
ResultCode DetectSkew(std::int32_t width, std::int32_t height, const std::uint8_t* pixels, std::int32_t stride,
                      double& degrees);

// The skew of a page holding pixels: a Gray8 page is measured as it is,
// others through a Gray8 copy made with the conversion table. Reports one
// stage (the conversion's, or one step of its own for Gray8); Cancelled when
// the host refused, OutOfMemory when a copy cannot be had.
ResultCode MeasurePageSkew(const Page& page, ProgressFunction progress, void* context, double& degrees);

}  // namespace tvx
