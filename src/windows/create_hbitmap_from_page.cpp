/*
 * Makes a bitmap of the page's size that matches the device and fills it from the page's rows; the
 * clipboard's bitmap comes from the same helper.
 */
#ifdef _WIN32
// TVX_CreateHBITMAPFromPage: a copy of a page as a bitmap of a device's
// format, owned by the host.
#include "platform/platform.h"
#include "windows/bitmap_info.h"
#include "windows/device_bitmap.h"
#include "model/page_operation.h"
#include "windows/page_access.h"

namespace tvx {

void* DeviceBitmapOf(Page& page, void* dc) {
    void* screen = dc ? nullptr : platform::ScreenDeviceContext();
    void* bitmap = platform::CreateDeviceBitmap(dc ? dc : screen, page.Width(), page.Height());
    platform::ReleaseScreenDeviceContext(screen);
    if (!bitmap) return nullptr;
    // Taken before the guard negates the header's height, so that the row count handed over stays
    // positive.
    const std::int32_t height = page.Height();
    TopDownBitmapInfo info(page);
    platform::SetBitmapRows(bitmap, 0, static_cast<std::uint32_t>(height), page.bits, info.Info());
    return bitmap;
}

ResultCode ImageLibrary::CreateHBITMAPFromPage(ImageHandle handle, std::int32_t pageIndex, void* dc) {
    Page* page = nullptr;
    // The result is a handle here, so a failed opening gives 0, not its code.
    if (OpenWindowsPage(*this, handle, pageIndex, page) != kOk || !page) return 0;
    if (page->InUse() || !HoldsPixels(*page)) return 0;
    return HandleResult(DeviceBitmapOf(*page, dc));
}

}  // namespace tvx
#endif
