// TVX_GetPaletteItem, TVX_SetPaletteItem: one colour-table entry of a page,
// read and written as a Windows colour value. An entry the page does not
// show reads as 0 and ignores writes; the count of colours in use and the
// entry's reserved byte never change here.
#include "frame/image_library.h"
#include "model/find_palette_colour.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::GetPaletteItem(ImageHandle handle, std::int32_t pageIndex, std::uint32_t index) {
    if (index > 255) return InvalidArgument;  // before the sync callback
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, AttributeWalk(),
                            [index](Page& page, PageVisit&) {
                                if (index >= ShownPaletteSize(page)) return kOk;
                                return static_cast<ResultCode>(WindowsColourOf(page.colours[index]).value);
                            });
}

ResultCode ImageLibrary::SetPaletteItem(ImageHandle handle, std::int32_t pageIndex, std::uint32_t index,
                                        WindowsColour colour) {
    if (index > 255) return InvalidArgument;
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, AttributeWalk(),
                            [index, colour](Page& page, PageVisit&) {
                                if (index < ShownPaletteSize(page)) SetFromWindowsColour(page.colours[index], colour);
                                return kOk;
                            });
}

}  // namespace tvx
