// The name of a page. Neither call decodes a page still in its file.
#include "frame/image_library.h"
#include "model/page_operation.h"
#include "model/text_out.h"

namespace tvx {

ResultCode ImageLibrary::SetPageName(ImageHandle handle, std::int32_t pageIndex, const char* name) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    return image->PageAt(pageIndex)->SetName(name);
}

ResultCode ImageLibrary::GetPageName(ImageHandle handle, std::int32_t pageIndex, char* buffer, std::int32_t size) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    return CopyTextOut(image->PageAt(pageIndex)->name, buffer, size);
}

}  // namespace tvx
