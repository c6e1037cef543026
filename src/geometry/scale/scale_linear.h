// The frame shared by the linear kernels of Gray8 and Rgb24: one vertical
// pass per destination row into a single-precision row buffer, then the
// format's horizontal pass from that buffer into the row.
#pragma once

#include <cstdint>

#include "geometry/scale/contributions.h"
#include "model/page.h"

namespace tvx {

using HorizontalPass = void (*)(const float* buffer, const Contributions& columns, std::uint8_t* row);

// `channels` bytes a pixel (1 or 3). The destination gets the source's
// attributes at the new size. InvalidArgument for a size below 1, Failed for
// a source without rows, OutOfMemory when a table, the row buffer or the
// page does not fit or cannot be had, Cancelled when the host stops.
ResultCode ScaleLinearBytes(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            std::int32_t channels, HorizontalPass horizontal, ProgressFunction progress, void* context);

}  // namespace tvx
