// TVX_CreateEmptyImage: a new image without pages.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::CreateEmptyImage() {
    auto* image = new Image();
    if (!image) return OutOfMemory;
    return AddImage(image);
}

}  // namespace tvx
