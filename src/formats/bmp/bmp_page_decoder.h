// Decoding the one page of a BMP file: the work of fmt_DecodePage, after
// fmt_GetPageInfo has read the headers.
#pragma once

#include <cstdint>

#include "formats/bmp/bmp_instance.h"

namespace tvx::bmp {

// Reads the colour table and the pixel data into a page buffer laid out for
// the page information (rows padded to 4 bytes, top row first, or bottom row
// first with TVX_FIX_FLIP_ROWS stored into *flags for run-length data stored
// bottom-up). The caller has already cleared *flags.
std::int32_t DecodeBmpPage(BmpInstance& bmp, std::int32_t page, void* bits, void* colourTable,
                           std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags);

}  // namespace tvx::bmp
