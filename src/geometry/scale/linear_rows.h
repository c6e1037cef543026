// The two passes of linear filtering over one destination row. Each output
// is summed in single precision in ascending source order, each product
// rounded before its add; the SSE2 code works on several outputs at a time
// and keeps that order for every one of them.
#pragma once

#include <cstdint>

#include "geometry/scale/contributions.h"

namespace tvx {

// The vertical pass: buffer[b] = sum over t < count of weight t x byte b of
// source row t, for b < bytes. The rows lie `stride` bytes apart from `top`;
// the weights lie 4 floats apart (the interleaved layout of Contributions).
// With no weights the buffer is set to 0.
void VerticalPass(const std::uint8_t* top, std::int32_t stride, std::int32_t count, const float* weights,
                  std::uint32_t bytes, float* buffer);

// The horizontal passes: each destination value = the sum of the weights of
// the columns' Contributions times the buffer, rounded half to even. The
// buffer holds a row of source values and, past them, max(Span(),
// BlockSpan()) x channels + 4 floats that are 0. The Gray8 pass works over
// the columns' blocks when they have them. The Gray8 pass writes a whole multiple of 4 bytes (the
// padded outputs are 0), the Rgb24 pass 3 bytes a pixel and, for a
// width that is a multiple of 4, one byte after the last pixel.
void HorizontalPassGray8(const float* buffer, const Contributions& columns, std::uint8_t* row);
void HorizontalPassRgb24(const float* buffer, const Contributions& columns, std::uint8_t* row);

}  // namespace tvx
