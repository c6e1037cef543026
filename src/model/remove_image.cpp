// TVX_RemoveImage: an image leaves the list and is destroyed after the bracket.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::RemoveImage(ImageHandle handle) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    images.RemoveAt(index);
    sync.Leave();
    delete image;
    return kOk;
}

}  // namespace tvx
