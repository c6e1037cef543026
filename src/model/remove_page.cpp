// TVX_RemovePage: one page, or every page, of an image destroyed.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::RemovePage(ImageHandle handle, std::int32_t pageIndex) {
    // Pages not decoded yet are not decoded for this.
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(*this, handle, pageIndex, PageRange::OneOrAll, true, image);
    if (opened != kOk) return opened;
    if (pageIndex < 0) {
        image->DestroyAllPages();
    } else {
        delete image->PageAt(pageIndex);
        image->pages.RemoveAt(pageIndex);
    }
    return kOk;
}

}  // namespace tvx
