#include "platform/platform.h"
#include "scan/scanning.h"

namespace tvx {

// The sources are closed before the module that serves them goes. When the
// process ends the module may already be detached and is left alone.
void CloseScanning(ImageLibrary& library) {
    auto& state = library.scanning;
    if (state.module && !platform::ProcessEnding()) {
        if (state.twainSource) state.functions.Close(state.twainSource);
        if (state.wiaSource) state.functions.WIA_Close(state.wiaSource);
        platform::FreeDynamicLibrary(state.module);
    }
    state.twainSource = nullptr;
    state.wiaSource = nullptr;
    state.module = nullptr;
    state.functions = ScanningFunctions{};
}

}  // namespace tvx
