// The frame of the nearest-pixel kernels of the byte formats: a column table
// of w source offsets, entry i = bytes x trunc((i + 0.5) x W / w) with the
// ratio and the product in double precision, and source row
// trunc((j + 0.5) x H / h) for destination row j. A destination row that
// takes the same source row as the one above it is a copy of that row.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Writes `width` pixels: pixel i from source + columns[i].
using NearestRow = void (*)(const std::uint8_t* source, const std::int32_t* columns, std::int32_t width,
                            std::uint8_t* destination);

// `bytes` bytes a pixel (1 or 3). The destination keeps the source's format
// and colour table. InvalidArgument for a size below 1, Failed for a source
// without rows, OutOfMemory when the table or the page does not fit or
// cannot be had, Cancelled (destination emptied) when the host stops.
ResultCode ScaleNearestBytes(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             std::int32_t bytes, NearestRow copyRow, ProgressFunction progress, void* context);

}  // namespace tvx
