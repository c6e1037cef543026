// TVX_IsImageGrayscale: 1 when every selected page is grey, else 0. The
// first page that is not grey (or has no pixels, or an open device context)
// ends the walk. No progress is reported.
#include "model/page_operation.h"

namespace tvx {

namespace {

bool EntriesAreGrey(const Page& page) {
    const std::uint32_t used = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
    for (std::uint32_t i = 0; i < used; ++i) {
        const ColourEntry& e = page.colours[i];
        if (e.blue != e.green || e.green != e.red) return false;
    }
    return true;
}

// Every pixel has blue = green = red; checked a row at a time.
bool PixelsAreGrey(const Page& page) {
    const std::int32_t width = page.Width();
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        const std::uint8_t* p = page.Row(y);
        unsigned differ = 0;
        for (std::int32_t x = 0; x < width; ++x, p += 3) differ |= static_cast<unsigned>((p[0] ^ p[1]) | (p[1] ^ p[2]));
        if (differ) return false;
    }
    return true;
}

bool IsGreyPage(const Page& page) {
    switch (page.format) {
    case kGray8: return true;
    case kRgb24: return PixelsAreGrey(page);
    default: return EntriesAreGrey(page);
    }
}

}  // namespace

ResultCode ImageLibrary::IsImageGrayscale(ImageHandle handle, std::int32_t pageIndex) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    PageWalk walk;
    walk.progress = false;
    walk.inUse = PageTrouble::Pass;
    walk.noPixels = PageTrouble::Pass;
    return RunPageOperation(*this, call, walk, [](Page& page, PageVisit& visit) -> ResultCode {
        if (page.InUse() || !HoldsPixels(page) || !IsGreyPage(page)) {
            visit.endWalk = true;
            return 0;
        }
        return 1;
    });
}

}  // namespace tvx
