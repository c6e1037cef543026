// TVX_GetPageData: a page's header, colours in use and pixel rows copied
// into the host's buffers.
#include <cstring>

#include "model/page_operation.h"
#include "model/raw/page_rows_writer.h"

namespace tvx {

ResultCode ImageLibrary::GetPageData(ImageHandle handle, std::int32_t pageIndex, void* header, void* colourTable,
                                     void* bits, std::uint32_t alignment) {
    // At least one of the three buffers must be given, or the call has nothing to fill.
    const PageCall call{handle, pageIndex, PageRange::One, header || colourTable || bits};
    PageWalk walk;
    walk.progress = false;
    walk.inUse = PageTrouble::Stop;
    return RunPageOperation(*this, call, walk, [&](Page& page, PageVisit&) {
        const bool hasTable = page.format != kRgb24;
        // An Rgb24 page has no colour table, so a call that passes only colourTable gets
        // InvalidArgument.
        if (!header && !bits && !hasTable) return InvalidArgument;
        const RowLayout layout = DeliveryLayout(page, alignment, RowOrder::TopDown);
        if (header) {
            DibHeader copy = page.header;
            // The header must agree with the rows written below: a Palette8 page with 16 colours
            // in use reports 4 bits here, while the page's own header stays unchanged.
            copy.bitCount = static_cast<std::uint16_t>(layout.bitCount);
            std::memcpy(header, &copy, sizeof copy);
        }
        if (colourTable && hasTable) {
            // The cap keeps the copy within 256 entries; a count of 0 copies none.
            const std::uint32_t count = page.header.clrUsed < 256 ? page.header.clrUsed : 256;
            std::memcpy(colourTable, page.colours, count * sizeof(ColourEntry));
        }
        if (bits) WritePageRows(page, layout, static_cast<std::uint8_t*>(bits));
        return kOk;
    });
}

}  // namespace tvx
