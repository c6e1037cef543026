#include "frame/image_library.h"
#include "scan/scanning.h"

namespace tvx {

// Nothing loads the scanning module yet, so there is no source to close and
// no module to unload.
void CloseScanning(ImageLibrary& library) {
    library.scanning.twainSource = nullptr;
    library.scanning.wiaSource = nullptr;
    library.scanning.module = nullptr;
}

}  // namespace tvx
