// TVX_CloseImageFile: closes the file of an image read on demand; pages not
// decoded yet leave the image.
#include "formats/read/image_source.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::CloseImageFile(ImageHandle handle) {
    Image* image = nullptr;
    const ResultCode opened = OpenImageCall(*this, handle, true, image);
    if (opened != kOk) return opened;
    CloseImageSource(*image);
    return kOk;
}

}  // namespace tvx
