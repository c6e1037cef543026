// TVX_WIAScanImage: selecting a WIA source and acquiring through it.
#include "scan/scanning.h"

namespace tvx {

ResultCode WiaAcquisition(ImageLibrary& library, std::int32_t selectSource, std::int32_t acquire,
                          ProgressCallback callback, void* user, ScanReach& reach) {
    reach = ScanReach::ModuleMissing;
    if (!LoadScanningModule(library)) return ScannerUnavailable;
    auto& state = library.scanning;
    const ScanningFunctions& module = state.functions;

    ImageHandle opened = 0;
    if (!state.wiaSource) {
        reach = ScanReach::Interrupted;
        opened = NewScanImage(library, callback, user);
        if (IsFailure(opened)) return opened;
        state.wiaSource = module.WIA_Init(&library, opened, &ScanHandler);
        if (!state.wiaSource) {
            reach = ScanReach::SourceMissing;
            library.RemoveImage(opened);
            return ScanFailed;
        }
        state.wiaImageFresh = 1;
    }
    reach = ScanReach::SourceOpen;

    // Selecting leaves the source's image fresh: it still serves the first
    // acquisition.
    if (selectSource == 1 && module.WIA_SelectSource(state.wiaSource, 0) != 0) {
        // The source ends, and its image with it while nothing was acquired
        // into it; an image an acquisition handed to the host stays.
        ImageHandle unused = 0;
        if (state.wiaImageFresh) {
            const ImageHandle* record = opened ? nullptr : module.WIA_GETImageHandler(state.wiaSource);
            unused = opened ? opened : record ? *record : 0;
        }
        module.WIA_Close(state.wiaSource);
        state.wiaSource = nullptr;
        if (unused) library.RemoveImage(unused);
        return ScanFailed;
    }
    if (acquire == 0) return kOk;

    ImageHandle* record = opened ? nullptr : module.WIA_GETImageHandler(state.wiaSource);
    const ResultCode target = PrepareScanTarget(library, record, state.wiaImageFresh != 0, opened, callback, user);
    if (IsFailure(target)) return target;
    const std::int32_t started = module.WIA_Start(state.wiaSource);
    state.wiaImageFresh = 0;
    if (started != 0) {
        // The source stays open for the next attempt.
        library.RemoveImage(target);
        return ScannerUnavailable;
    }
    return target;
}

ResultCode ImageLibrary::WIAScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback,
                                      void* user) {
    ScanReach reach;
    return WiaAcquisition(*this, selectSource, acquire, callback, user, reach);
}

}  // namespace tvx
