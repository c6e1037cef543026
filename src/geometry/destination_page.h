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

// The frame of a quarter turn: the destination at the turned size, then
// destination rows built band by band with `band(r0, r1)`, one progress step
// per destination row. A refusal clears the destination.
template <typename BuildBand>
ResultCode TurnInBands(const Page& source, Page& destination, std::int32_t bandRows, ProgressFunction progress,
                       void* context, BuildBand band) {
    const std::int32_t rows = source.Width();
    ResultCode result = PrepareDestination(source, destination, source.Height(), rows);
    if (result != kOk) return result;
    TouchPixelPages(destination);
    if (!progress(1, static_cast<std::uint32_t>(rows), context)) {
        ClearPage(destination);
        return Cancelled;
    }
    for (std::int32_t r0 = 0; r0 < rows; r0 += bandRows) {
        const std::int32_t r1 = rows - r0 < bandRows ? rows : r0 + bandRows;
        band(r0, r1);
        for (std::int32_t r = r0; r < r1; ++r) {
            if (!progress(2, static_cast<std::uint32_t>(r + 1), context)) {
                ClearPage(destination);
                return Cancelled;
            }
        }
    }
    progress(3, static_cast<std::uint32_t>(rows), context);
    return kOk;
}

}  // namespace tvx
