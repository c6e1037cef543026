// TVX_GetPixel: one pixel's colour as a Windows colour value.
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// Every failure answers -1: any other value is a colour.
constexpr ResultCode kNoPixel = -1;

WindowsColour PixelColour(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it right
    // by 7 - 2 = 5. The bit then selects colour entry 0 or 1.
    case kMono1: return WindowsColourOf(page.colours[(row[x >> 3] >> (7 - (x & 7))) & 1]);
    case kGray8:
    case kPalette8: return WindowsColourOf(page.colours[row[x]]);
    // Rgb24 pixels lie in memory as blue, green, red, the order of a colour entry.
    default: {
        const std::uint8_t* p = row + 3 * x;
        return ToWindows(TableColour(p[0], p[1], p[2]));
    }
    }
}

}  // namespace

ResultCode ImageLibrary::GetPixel(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y) {
    PageWalk walk;
    walk.progress = false;
    walk.inUse = PageTrouble::Stop;
    const ResultCode colour = RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, walk,
                                               [x, y](Page& page, PageVisit&) -> ResultCode {
                                                   // PixelColour and Page::Row check nothing, so
                                                   // coordinates outside the page have to be turned
                                                   // away before the row is read.
                                                   if (x < 0 || x >= page.Width() || y < 0 || y >= page.Height())
                                                       return kNoPixel;
                                                   return static_cast<ResultCode>(PixelColour(page, x, y).value);
                                               });
    // Failure codes from the walk itself are folded into the same -1, leaving the host one value
    // to test.
    return IsFailure(colour) ? kNoPixel : colour;
}

}  // namespace tvx
