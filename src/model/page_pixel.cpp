// Reading and setting single pixels.
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"
#include "model/set_pixel_kernels.h"

namespace tvx {

namespace {

// GetPixel returns this for each of its failures, a refused sync or an unknown handle included,
// because its normal result is a colour.
constexpr ResultCode kNoPixel = -1;

bool Inside(const Page& page, std::int32_t x, std::int32_t y) {
    return x >= 0 && x < page.Width() && y >= 0 && y < page.Height();
}

}  // namespace

ResultCode ImageLibrary::GetPixel(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y) {
    Image* image;
    if (OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image) != kOk) return kNoPixel;
    const Page* page = GetPage(*image, pageIndex);
    if (!page || page->InUse() || !Inside(*page, x, y) || !page->HasPixels() || !page->bits) return kNoPixel;
    const std::uint8_t* row = page->Row(y);
    switch (page->format) {
    // Eight pixels share a byte, the leftmost in the highest bit: x = 10 reads row[1] and shifts
    // it right by 5. The resulting bit picks colour entry 0 or 1.
    case kMono1: return static_cast<ResultCode>(WindowsColourOf(page->colours[(row[x >> 3] >> (7 - (x & 7))) & 1]));
    case kGray8:
    case kPalette8: return static_cast<ResultCode>(WindowsColourOf(page->colours[row[x]]));
    case kRgb24: {
        // Each pixel takes three bytes, so x = 4 starts at byte 12 of the row.
        const std::uint8_t* p = row + 3 * x;
        return static_cast<ResultCode>(WindowsColourOf(ColourEntry{p[0], p[1], p[2], 0}));
    }
    default: return kNoPixel;
    }
}

// Unlike GetPixel, this keeps its failures apart: a busy host, a bad argument and a page in use
// each have their own code.
ResultCode ImageLibrary::SetPixel(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y,
                                  std::uint32_t colour) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    if (page->InUse()) return PageInUse;
    if (!Inside(*page, x, y)) return InvalidArgument;
    // The format is the index into SetPixelKernels, so it has to lie between kMono1 and kRgb24
    // before the lookup.
    if (page->format < kMono1 || page->format > kRgb24 || !page->bits) return Failed;
    return SetPixelKernels[static_cast<std::size_t>(page->format)](*page, x, y, colour);
}

}  // namespace tvx
