// TVX_GetPagesCount: the number of pages of an image, pages not decoded yet included.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::GetPagesCount(ImageHandle handle) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    return ImageAt(index)->PageCount();
}

}  // namespace tvx
