// Reduction of an Rgb24 page to a Palette8 page of at most `count` colours
// (2 to 256) with the octree quantiser, optionally with Floyd-Steinberg error
// diffusion, or to pure black and white. Serves TVX_ReduceColors and the
// image writer.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// source: an Rgb24 page; destination: receives the Palette8 result (it may be
// the page the source was converted from). Reports through `progress`.
ResultCode ReducePageColors(const Page& source, Page& destination, std::int32_t count, std::int32_t dither,
                            std::int32_t blackAndWhite, std::int32_t nearestSearch, ProgressFunction progress,
                            void* context);

}  // namespace tvx
