// The library's list of images: the methods of the library object that
// create or destroy Image records, which this layer defines.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::AddImage(Image* image) {
    SyncScope sync(*this);
    if (sync.Refused()) {
        delete image;
        return Busy;
    }
    if (images.Append(image) != kOk) {
        sync.Leave();
        delete image;
        return OutOfMemory;
    }
    return ImageToHandle(image);
}

void ImageLibrary::DestroyImages() {
    for (std::int32_t i = images.Count() - 1; i >= 0; --i) delete ImageAt(i);
    images.Clear();
}

}  // namespace tvx
