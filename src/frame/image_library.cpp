#include "frame/image_library.h"

namespace tvx {

ImageLibrary::ImageLibrary() {
    syncCallback = nullptr;
    syncUser = 0;
}

// The images are gone by now: DetachLibrary destroys them before the
// plug-ins they may still use are unloaded.
ImageLibrary::~ImageLibrary() {
    plugins.Release();
    images.Release();
}

bool ImageLibrary::EnterSync() { return !syncCallback || syncCallback(1, syncUser) != 0; }

void ImageLibrary::LeaveSync() {
    if (syncCallback) syncCallback(2, syncUser);
}

std::int32_t ImageLibrary::FindImage(ImageHandle handle) const {
    return images.IndexOf(HandleToImage(handle));
}

ResultCode ImageLibrary::SetSync(SyncCallback callback, std::int32_t user) {
    syncCallback = callback;
    syncUser = user;
    return kOk;
}

}  // namespace tvx
