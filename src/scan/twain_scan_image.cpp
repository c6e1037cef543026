// TVX_TWAINScanImage: an acquisition through the module's TWAIN source.
#include "scan/scanning.h"

namespace tvx {

ResultCode TwainAcquisition(ImageLibrary& library, std::int32_t selectSource, std::int32_t acquire,
                            ProgressCallback callback, void* user, ScanReach& reach) {
    reach = ScanReach::ModuleMissing;
    if (!LoadScanningModule(library)) return ScannerUnavailable;
    auto& state = library.scanning;
    const ScanningFunctions& module = state.functions;

    // Stays 0 unless this call opens the source, which tells the two cases apart below.
    ImageHandle opened = 0;
    if (!state.twainSource) {
        // The reach is set before each step that can return, so the caller sees where the call
        // stopped.
        reach = ScanReach::Interrupted;
        opened = NewScanImage(library, callback, user);
        if (IsFailure(opened)) return opened;
        state.twainSource = module.Init(&library, opened, &ScanHandler);
        if (!state.twainSource) {
            reach = ScanReach::SourceMissing;
            library.RemoveImage(opened);
            return ScanFailed;
        }
        state.twainImageFresh = 1;
    }
    reach = ScanReach::SourceOpen;
    // A source opened just now needs no record lookup, as its image handle is already at hand.
    ImageHandle* record = opened ? nullptr : module.GETImageHandler(state.twainSource);
    const ResultCode target =
        PrepareScanTarget(library, record, state.twainImageFresh != 0, opened, callback, user);
    if (IsFailure(target)) return target;

    // The module gets the address of a copy, so anything it writes there is dropped.
    std::int32_t acquireValue = acquire;
    const std::int32_t acquired = module.Acquire(state.twainSource, selectSource, &acquireValue);
    // Cleared whether or not the acquisition worked, so the next one through this source fills a
    // new image.
    state.twainImageFresh = 0;
    if (acquired != 0) {
        // A failed acquisition ends the source; the next call opens another.
        module.Close(state.twainSource);
        state.twainSource = nullptr;
        // Removes the image together with any pages ScanHandler had already inserted before the
        // failure.
        library.RemoveImage(target);
        return ScanFailed;
    }
    return target;
}

ResultCode ImageLibrary::TWAINScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback,
                                        void* user) {
    // Required by the shared function but dropped here; ScanImage is the caller that evaluates it.
    ScanReach reach;
    return TwainAcquisition(*this, selectSource, acquire, callback, user, reach);
}

}  // namespace tvx
