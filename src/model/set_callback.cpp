// TVX_SetCallback: the progress callback and user value of an image.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::SetCallback(ImageHandle handle, ProgressCallback callback, void* user) {
    Image* image = nullptr;
    const ResultCode opened = OpenImageCall(*this, handle, true, image);
    if (opened != kOk) return opened;
    image->meter.callback = callback;
    image->meter.user = user;
    return kOk;
}

}  // namespace tvx
