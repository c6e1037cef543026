#ifdef _WIN32
// TVX_Draw: a part of a page drawn into a device context at its own size.
#include "platform/platform.h"
#include "windows/bitmap_info.h"
#include "model/page_operation.h"
#include "windows/page_access.h"
#include "windows/page_drawing.h"

namespace tvx {

ResultCode DrawPageRows(Page& page, void* dc, const DrawPlacement& at) {
    const std::int32_t height = page.Height();
    TopDownBitmapInfo info(page);
    // The source rectangle's y is counted from the picture's bottom row.
    const auto sourceY = static_cast<std::int32_t>(static_cast<std::uint32_t>(height) -
                                                   static_cast<std::uint32_t>(at.height) -
                                                   static_cast<std::uint32_t>(at.sourceY));
    const std::int32_t rows = platform::DibRowsToDevice(dc, at.x, at.y, at.width, at.height, at.sourceX, sourceY, 0,
                                                        static_cast<std::uint32_t>(height), page.bits, info.Info());
    return rows > 0 ? kOk : DrawFailed;
}

ResultCode ImageLibrary::Draw(ImageHandle handle, std::int32_t pageIndex, void* dc, std::int32_t x, std::int32_t y,
                              std::int32_t width, std::int32_t height, std::int32_t sourceX, std::int32_t sourceY) {
    Page* page = nullptr;
    const ResultCode opened = OpenWindowsPage(*this, handle, pageIndex, page);
    if (opened != kOk) return opened;
    if (!page) return InvalidArgument;
    // A page lent to the host as a device context is drawn all the same,
    // from its own pixels.
    if (!HoldsPixels(*page)) return Failed;
    return DrawPageRows(*page, dc, DrawPlacement{x, y, width, height, sourceX, sourceY});
}

}  // namespace tvx
#endif
