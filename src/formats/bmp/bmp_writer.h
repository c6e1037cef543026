// Writing BMP files: the save check and the encoder of uncompressed 1-, 8-
// and 24-bit files, stored bottom-up.
#pragma once

#include <cstdint>

#include "formats/bmp/bmp_instance.h"

namespace tvx::bmp {

// From the page's 'BPP ' field: the pixel format the page must be converted
// to and its largest colour count; *flags asks the host to turn the rows over.
std::int32_t VerifyBmpSave(const TVX_FieldList* fields, std::int32_t* pixelFormat, std::uint32_t* colourCount,
                           std::uint32_t* flags);

// Writes the file from the current stream position and cuts the stream after
// it. The rows arrive bottom row first, padded to 4 bytes.
std::int32_t EncodeBmpPage(const BmpInstance& bmp, const TVX_FieldList* fields, std::int32_t width,
                           std::int32_t height, const void* bits, const void* colourTable, std::uint32_t colourCount);

}  // namespace tvx::bmp
