/*
 * Runs the common opening first and fetches the page only when that succeeds, so a refused call
 * leaves the caller's pointer null.
 */
#ifdef _WIN32
#include "windows/page_access.h"

#include "model/page_operation.h"

namespace tvx {

ResultCode OpenWindowsPage(ImageLibrary& library, ImageHandle handle, std::int32_t index, Page*& page) {
    page = nullptr;
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(library, handle, index, PageRange::One, true, image);
    if (opened != kOk) return opened;
    page = GetPage(*image, index);
    return kOk;
}

}  // namespace tvx
#endif
