// The images acquisitions fill.
#include "model/image.h"
#include "scan/scanning.h"

namespace tvx {

ResultCode NewScanImage(ImageLibrary& library, ProgressCallback callback, void* user) {
    auto* image = new Image();
    if (!image) return OutOfMemory;
    image->meter.callback = callback;
    image->meter.user = user;
    return library.AddImage(image);
}

ResultCode PrepareScanTarget(ImageLibrary& library, ImageHandle* record, bool fresh, ImageHandle opened,
                             ProgressCallback callback, void* user) {
    if (fresh && opened) return opened;
    if (fresh && record) {
        // Made by an earlier call that opened the source without acquiring;
        // unless it has gone meanwhile, this call's acquisition fills it.
        const ResultCode set = library.SetCallback(*record, callback, user);
        if (set == kOk) return *record;
        if (set != InvalidArgument) return set;
    }
    // Without a target record the module cannot be told where to put the
    // pictures.
    if (!record) return ScanFailed;
    const ResultCode image = NewScanImage(library, callback, user);
    if (IsFailure(image)) return image;
    *record = image;
    return image;
}

}  // namespace tvx
