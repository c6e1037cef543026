#ifdef _WIN32
// TVX_ReleasePageDC: what the host drew into a page's device context becomes
// the page's pixels, and the device context is closed.
#include "windows/page_access.h"
#include "windows/page_device_context.h"

namespace tvx {

ResultCode ImageLibrary::ReleasePageDC(ImageHandle handle, std::int32_t pageIndex, void* dc) {
    Page* page = nullptr;
    const ResultCode opened = OpenWindowsPage(*this, handle, pageIndex, page);
    if (opened != kOk) return opened;
    if (!page || dc != page->dc) return InvalidArgument;
    if (!dc) return kOk;  // none open and none given
    // The colour table stays the page's own: only the pixels come back.
    CopySectionIntoPage(*page);
    ClosePageDeviceContext(*page);
    return kOk;
}

}  // namespace tvx
#endif
