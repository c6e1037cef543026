// The first step of every copying geometry kernel.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Gives the destination the source's format, header, colour table, name and
// fields at the new size, with fresh zero-filled pixels. On failure the
// destination is emptied and the allocation's code returned.
ResultCode PrepareDestination(const Page& source, Page& destination, std::int32_t width, std::int32_t height);

// Writes a zero into every 4 KiB of the destination's fresh pixel buffer, in
// order. Kernels that fill the buffer out of order call it first, so that the
// system maps the new pages one after the other instead of in the middle of
// the kernel's cached working set.
void TouchPixelPages(Page& destination);

}  // namespace tvx
