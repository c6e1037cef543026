// Replacing one colour of an Rgb24 page: every pixel whose three bytes equal
// the old colour's takes the new colour's.
#include <cstring>

#include "colour/edit/colour_edit_kernels.h"

namespace tvx {

ResultCode ReplaceColourRgb24(Page& page, TableColour from, TableColour to, ProgressFunction progress,
                              void* context) {
    const std::int32_t width = page.Width(), height = page.Height();
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    const std::uint32_t old = from.Rgb();
    const std::uint8_t blue = to.Blue(), green = to.Green(), red = to.Red();
    ResultCode result = kOk;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* p = page.Row(y);
        // Each pixel is read as a 32-bit word whose top byte (the next
        // pixel's, the row's fill or the slack after the last row) is masked.
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            std::uint32_t word;
            std::memcpy(&word, p, 4);
            if ((word & 0xFFFFFFu) == old) {
                p[0] = blue;
                p[1] = green;
                p[2] = red;
            }
        }
        if (!progress(2, static_cast<std::uint32_t>(y) + 1, context)) {
            result = Cancelled;
            break;
        }
    }
    progress(3, static_cast<std::uint32_t>(height), context);
    return result;
}

}  // namespace tvx
