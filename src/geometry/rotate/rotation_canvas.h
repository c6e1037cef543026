// The work shared by both rotation modes: one page at the full sheared size
// (the canvas) in which the plan's shears run, the first one that is needed
// reading from the turned picture and the later ones moving the picture in
// place, and the bounding-box crop done in place as well. Each shear writes
// its whole area, background included, and the last one covers the canvas.
#pragma once

#include <cstdint>

#include "frame/colour_value.h"
#include "geometry/rotate/rotation_plan.h"
#include "geometry/rotate/shear_lines.h"
#include "model/page.h"

namespace tvx {

// Rotation of the source by `degrees` into the destination. Whole pixels
// (smooth false): the quarter turn and shears in the source's format, which
// must be Gray8, Palette8 or Rgb24, the background being a grey level of a
// Gray8 page, an index (appended when missing) of a Palette8 page, or the
// colour; a Gray8 page with a coloured background and a Palette8 page whose
// full table lacks it are converted to Rgb24 first. Smooth: everything in
// Rgb24. A rotation that needs neither a quarter turn nor a shear is a copy
// in the source's format. Every piece is one step of a nested meter.
ResultCode RotateOnCanvas(const Page& source, Page& destination, double degrees, TableColour background, bool smooth,
                          ProgressFunction progress, void* context);

// Cuts (x, y, width, height), which lies inside the page, out of the page in
// place: rows move up and left, the fill bytes become 0. A Palette8 page
// then drops the colours it no longer uses (CompactPaletteColors), as a
// second step of a nested meter.
ResultCode CropInPlace(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       ProgressFunction progress, void* context);

}  // namespace tvx
