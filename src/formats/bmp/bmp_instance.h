// The built-in BMP plug-in's FormatInterface: one BMP file on one host
// stream, with the headers that fmt_GetPageInfo read and the values taken
// from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/allocator.h"
#include "tvx_plugin.h"
#include "tvx_plugin_kit.h"

namespace tvx::bmp {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;

struct BmpInstance : tvxkit::TaggedInstance, Allocated {
    static constexpr std::uint32_t kTag = 0x424D5049u;  // "BMPI": tells our handles from foreign ones

    BmpInstance(std::int32_t index, std::int32_t openMode, const TVX_StreamFunctions& streamFunctions)
        : tvxkit::TaggedInstance(kTag), formatIndex(index), stream(streamFunctions), mode(openMode) {}

    // All values 0, except bottom-up, which is set.
    void ResetState();

    std::int32_t formatIndex;
    // The host's stream, through the functions lent by the latest
    // fmt_CreateInterface or fmt_SetFunctions.
    tvxkit::Stream stream;
    std::int32_t mode;
    std::uint8_t fileHeader[kFileHeaderSize] = {};
    std::uint8_t infoHeader[kInfoHeaderSize] = {};  // bytes beyond the header's own size are 0

    // Taken from the headers.
    std::uint16_t bitsPerPixel = 0;
    bool os2 = false;
    std::uint32_t compression = 0;
    std::uint32_t colourCount = 0;
    // From where the header reading stopped to the colour table.
    std::int32_t seekCorrection = 0;
    bool bottomUp = true;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t headerSize = 0;
    // Red, green, blue bit-field masks, when the header carries them.
    std::uint32_t masks[3] = {};
    bool masksRead = false;
    // Set once fmt_GetPageInfo has read a usable header.
    bool pageKnown = false;
};

// The instance behind a handle, or null when it is null or not one of this
// plug-in's instances.
BmpInstance* InstanceFrom(TVX_FormatInterface handle);

}  // namespace tvx::bmp
