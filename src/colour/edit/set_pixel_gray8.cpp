#include "colour/edit/set_pixel_kernels.h"

namespace tvx {

ResultCode SetPixelGray8(Page& page, std::int32_t x, std::int32_t y, TableColour colour) {
    if (colour.Blue() != colour.Green() || colour.Green() != colour.Red())
        return PromoteAndSetPixel(page, kRgb24, x, y, colour);
    page.Row(y)[x] = colour.Blue();  // the grey level of a grey colour is its common value
    return kOk;
}

}  // namespace tvx
