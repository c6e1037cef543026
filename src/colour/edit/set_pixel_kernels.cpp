/*
 * Holds the table of set-pixel kernels and the promotion they fall back on. A kernel whose page
 * cannot show the colour calls PromoteAndSetPixel, which converts the page and enters the table
 * again at the target format, so the table must be filled first.
 */
#include "colour/edit/set_pixel_kernels.h"

#include "colour/convert/convert_page.h"

namespace tvx {

SetPixelKernelTable SetPixelKernels;

ResultCode PromoteAndSetPixel(Page& page, std::int32_t target, std::int32_t x, std::int32_t y, TableColour colour) {
    ProgressMeter meter;  // no callback: a promotion reports nothing
    meter.Start(nullptr, 1);
    Page converted;
    ResultCode result = ConvertPage(page, converted, target, &StageCallback, &meter);
    if (result != kOk) return result;
    SwapPages(page, converted);  // name and fields go along
    // Looked up by target, the format the page has after the swap.
    result = SetPixelKernels[SetPixelIndex(target)](page, x, y, colour);
    meter.Finish(true);
    return result;
}

void FillSetPixelKernels() {
    SetPixelKernels.Reset();
    SetPixelKernels.entries[SetPixelIndex(kMono1)] = &SetPixelMono1;
    SetPixelKernels.entries[SetPixelIndex(kGray8)] = &SetPixelGray8;
    SetPixelKernels.entries[SetPixelIndex(kPalette8)] = &SetPixelPalette8;
    SetPixelKernels.entries[SetPixelIndex(kRgb24)] = &SetPixelRgb24;
}

}  // namespace tvx
