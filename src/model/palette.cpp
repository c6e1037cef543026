// TVX_GetPalette, TVX_SetPalette: the colour-table entries a page shows, as
// an array of Windows colour values. The count of colours in use and the
// entries' reserved bytes never change here.
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::GetPalette(ImageHandle handle, std::int32_t pageIndex, std::uint32_t* colours,
                                    std::int32_t* count) {
    // The count says how many entries the caller wants: without it nothing
    // can be copied safely.
    const PageCall call{handle, pageIndex, PageRange::One, count != nullptr};
    return RunPageOperation(*this, call, AttributeWalk(), [colours, count](Page& page, PageVisit&) {
        const std::uint32_t size = ShownPaletteSize(page);
        if (size == 0) {
            *count = 0;
            return kOk;
        }
        std::uint32_t wanted = static_cast<std::uint32_t>(*count);
        if (wanted > size) wanted = size;
        if (colours)
            for (std::uint32_t i = 0; i < wanted; ++i) colours[i] = WindowsColourOf(page.colours[i]).value;
        *count = static_cast<std::int32_t>(size);
        return kOk;
    });
}

ResultCode ImageLibrary::SetPalette(ImageHandle handle, std::int32_t pageIndex, const std::uint32_t* colours,
                                    std::int32_t count) {
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, AttributeWalk(),
                            [colours, count](Page& page, PageVisit&) {
                                if (!colours) return kOk;
                                const std::uint32_t size = ShownPaletteSize(page);
                                const std::uint32_t given = static_cast<std::uint32_t>(count);
                                const std::uint32_t n = given < size ? given : size;
                                for (std::uint32_t i = 0; i < n; ++i)
                                    SetFromWindowsColour(page.colours[i], WindowsColour(colours[i]));
                                return kOk;
                            });
}

}  // namespace tvx
