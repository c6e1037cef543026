#include "frame/image_library.h"

#include "frame/kernel_table.h"
#include "frame/library_hooks.h"
#include "model/image.h"

namespace tvx {

namespace {
ImageLibrary* g_library = nullptr;
}

ImageLibrary::ImageLibrary() {
    FillKernelTables();
    syncCallback = nullptr;
    syncUser = 0;
}

ImageLibrary::~ImageLibrary() {
    for (std::int32_t i = images.Count() - 1; i >= 0; --i) delete ImageAt(i);
    images.Clear();
    UnloadFormatPlugins(*this);
    CloseScanning(*this);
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

ImageLibrary& Library() { return *g_library; }

void AttachLibrary(void* moduleInstance) {
    if (g_library) return;
    g_library = new ImageLibrary();
    ResetLibraryColourMap();
    g_library->moduleInstance = moduleInstance;
    DiscoverFormatPlugins(*g_library);
}

void DetachLibrary() {
    delete g_library;
    g_library = nullptr;
    MemReleaseCache();
}

}  // namespace tvx
