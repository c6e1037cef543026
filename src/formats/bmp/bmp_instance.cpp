/*
 * Puts an instance back to its state before any header was read, and turns plug-in handles back
 * into BMP instances.
 */
#include "formats/bmp/bmp_instance.h"

#include <cstring>

namespace tvx::bmp {

// The format index, the stream and the mode are kept, so headers can be read again through the
// same stream.
void BmpInstance::ResetState() {
    std::memset(fileHeader, 0, sizeof fileHeader);
    std::memset(infoHeader, 0, sizeof infoHeader);
    bitsPerPixel = 0;
    os2 = false;
    compression = 0;
    colourCount = 0;
    seekCorrection = 0;
    bottomUp = true;
    width = 0;
    height = 0;
    headerSize = 0;
    std::memset(masks, 0, sizeof masks);
    masksRead = false;
    pageKnown = false;
}

BmpInstance* InstanceFrom(TVX_FormatInterface handle) {
    BmpInstance* instance = tvxkit::InstanceFrom<BmpInstance>(handle, BmpInstance::kTag);
    // The tag alone does not decide: an instance created for any format index but 0 gives null as
    // well.
    return instance && instance->formatIndex == 0 ? instance : nullptr;
}

}  // namespace tvx::bmp
