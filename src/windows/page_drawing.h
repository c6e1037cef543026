// Drawing a page's rows into a device context without stretching.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Where the rows go and which part of the page they come from: the
// rectangle of width x height at (sourceX, sourceY), row 0 at the top, lands
// at (x, y) of the device context.
struct DrawPlacement {
    std::int32_t x, y, width, height;
    std::int32_t sourceX, sourceY;
};

// SetDIBitsToDevice of a page that holds pixels. Windows answers the rows of
// the whole top-down picture it took in, not the rows that landed: the call
// fails (DrawFailed) only when it set no row at all.
ResultCode DrawPageRows(Page& page, void* dc, const DrawPlacement& placement);

}  // namespace tvx
