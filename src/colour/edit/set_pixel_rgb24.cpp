/*
 * Writes the colour's three bytes straight into the row, blue first; its top byte is dropped.
 */
#include "colour/edit/set_pixel_kernels.h"

namespace tvx {

ResultCode SetPixelRgb24(Page& page, std::int32_t x, std::int32_t y, TableColour colour) {
    std::uint8_t* p = page.Row(y) + 3 * x;
    p[0] = colour.Blue();
    p[1] = colour.Green();
    p[2] = colour.Red();
    return kOk;
}

}  // namespace tvx
