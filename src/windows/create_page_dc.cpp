#ifdef _WIN32
// TVX_CreatePageDC: a page lent to the host as a memory device context.
#include "windows/bitmap_info.h"
#include "model/page_operation.h"
#include "windows/page_access.h"
#include "windows/page_device_context.h"

namespace tvx {

ResultCode ImageLibrary::CreatePageDC(ImageHandle handle, std::int32_t pageIndex, void* dc) {
    Page* page = nullptr;
    if (OpenWindowsPage(*this, handle, pageIndex, page) != kOk || !page) return 0;
    if (page->InUse()) return HandleResult(page->dc);
    if (!HoldsPixels(*page) || !OpenPageDeviceContext(*page, dc)) return 0;
    return HandleResult(page->dc);
}

}  // namespace tvx
#endif
