// TVX_GetPageWidth, TVX_GetPageHeight: a page's size as its description
// gives it.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// A page's width or height as its description gave it: the page is not
// decoded for this.
ResultCode PageSize(ImageLibrary& library, ImageHandle handle, std::int32_t pageIndex, bool height) {
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(library, handle, pageIndex, PageRange::One, true, image);
    if (opened != kOk) return opened;
    const Page* page = image->PageAt(pageIndex);
    if (page->format < 0) return Failed;
    return height ? page->Height() : page->Width();
}

}  // namespace

ResultCode ImageLibrary::GetPageWidth(ImageHandle image, std::int32_t page) {
    return PageSize(*this, image, page, false);
}

ResultCode ImageLibrary::GetPageHeight(ImageHandle image, std::int32_t page) {
    return PageSize(*this, image, page, true);
}

}  // namespace tvx
