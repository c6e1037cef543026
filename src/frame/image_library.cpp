#include "frame/image_library.h"

#include "model/image.h"

namespace tvx {

ImageLibrary::ImageLibrary() {
    syncCallback = nullptr;
    syncUser = 0;
}

ImageLibrary::~ImageLibrary() {
    DestroyImages();
    plugins.Release();
    images.Release();
}

void ImageLibrary::DestroyImages() {
    for (std::int32_t i = images.Count() - 1; i >= 0; --i) delete ImageAt(i);
    images.Clear();
}

bool ImageLibrary::EnterSync() { return !syncCallback || syncCallback(1, syncUser) != 0; }

void ImageLibrary::LeaveSync() {
    if (syncCallback) syncCallback(2, syncUser);
}

std::int32_t ImageLibrary::FindImage(ImageHandle handle) const {
    return images.IndexOf(HandleToImage(handle));
}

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

ResultCode ImageLibrary::SetSync(SyncCallback callback, std::int32_t user) {
    syncCallback = callback;
    syncUser = user;
    return kOk;
}

ResultCode ImageLibrary::SetCallback(ImageHandle handle, ProgressCallback callback, void* user) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    sync.Leave();
    image->meter.callback = callback;
    image->meter.user = user;
    return kOk;
}

}  // namespace tvx
