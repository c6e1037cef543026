#include "compose/fill/fill_kernels.h"

#include <cstring>

#include "colour/convert/convert_page.h"

namespace tvx {

FillKernelTable FillKernels;

namespace {

bool WholePage(const Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return x == 0 && y == 0 && width == page.Width() && height == page.Height();
}

// The whole page of an indexed format becomes one colour: entry 0 is the
// colour, it is the only one in use, and every pixel is 0.
void ResetToOneColour(Page& page, std::uint32_t colour) {
    page.colours[0] = ColourEntry{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                  static_cast<std::uint8_t>(colour >> 16), page.colours[0].reserved};
    page.header.clrUsed = 1;
    std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize));
}

ResultCode FillRgb24(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t colour, ProgressFunction progress, void* context) {
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    auto* pattern = static_cast<std::uint8_t*>(MemAlloc(rowBytes + 4));
    if (!pattern) return OutOfMemory;
    const std::uint8_t c[3] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour >> 16)};
    // Build the row by doubling: a few block copies instead of a loop per pixel.
    std::size_t filled = rowBytes < 3 ? rowBytes : 3;
    std::memcpy(pattern, c, filled);
    while (filled < rowBytes) {
        std::size_t chunk = filled < rowBytes - filled ? filled : rowBytes - filled;
        std::memcpy(pattern + filled, pattern, chunk);
        filled += chunk;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        std::memcpy(page.Row(y + row) + static_cast<std::size_t>(x) * 3, pattern, rowBytes);
        progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    progress(2, static_cast<std::uint32_t>(height), context);
    MemFree(pattern);
    return kOk;
}

// A colour that is not grey: the page becomes Rgb24 and gets the Rgb24 fill,
// both reported as one stage of the caller through a nested meter of two
// steps. A failed conversion leaves the page Gray8.
ResultCode FillGray8AsRgb24(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::uint32_t colour, ProgressFunction progress, void* context) {
    ProgressMeter nested(progress, context);
    nested.Start(nullptr, 2);  // a refusal shows up through the conversion
    Page converted;
    ResultCode result = ConvertPage(page, converted, kRgb24, &StageCallback, &nested);
    if (result == kOk && !nested.Advance(1)) result = Cancelled;
    if (result != kOk) {
        nested.Finish(false);
        return result;
    }
    SwapPages(page, converted);
    result = FillRgb24(page, x, y, width, height, colour, &StageCallback, &nested);
    nested.Finish(!IsFailure(result));
    return result;
}

ResultCode FillGray8(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t colour, ProgressFunction progress, void* context) {
    const std::uint8_t blue = static_cast<std::uint8_t>(colour), green = static_cast<std::uint8_t>(colour >> 8),
                       red = static_cast<std::uint8_t>(colour >> 16);
    if (blue != green || green != red) return FillGray8AsRgb24(page, x, y, width, height, colour, progress, context);
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return Cancelled;
    for (std::int32_t row = 0; row < height; ++row) {
        std::memset(page.Row(y + row) + x, blue, static_cast<std::size_t>(width));
        progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    progress(2, static_cast<std::uint32_t>(height), context);
    return kOk;
}

ResultCode FillPalette8(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::uint32_t colour, ProgressFunction, void*) {
    if (!WholePage(page, x, y, width, height)) return PixelFormatUnsupported;
    ResetToOneColour(page, colour);
    return kOk;
}

ResultCode FillMono1(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint32_t colour, ProgressFunction progress, void* context) {
    if (!WholePage(page, x, y, width, height)) return PixelFormatUnsupported;
    if (!progress(1, 1, context)) return Cancelled;
    ResetToOneColour(page, colour);
    progress(2, 1, context);
    progress(3, 1, context);
    return kOk;
}

}  // namespace

void FillFillKernels() {
    FillKernels.Reset();
    FillKernels.entries[kMono1] = &FillMono1;
    FillKernels.entries[kGray8] = &FillGray8;
    FillKernels.entries[kPalette8] = &FillPalette8;
    FillKernels.entries[kRgb24] = &FillRgb24;
}

}  // namespace tvx
