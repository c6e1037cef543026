// Reading the file header and the info header of a BMP file: the work of
// fmt_GetPageInfo.
#pragma once

#include <cstdint>

#include "formats/bmp/bmp_instance.h"

namespace tvx::bmp {

// Resets the instance, reads the headers from the start of the stream and
// describes the page. 0, FmtBadPage, FmtFailed (short header) or
// FmtBadData (a header that describes no decodable picture).
std::int32_t ReadBmpPageInfo(BmpInstance& bmp, std::int32_t page, TVX_PageInfo* info);

// Where the colour table starts: right after the whole info header.
inline std::int32_t ColourTablePosition(const BmpInstance& bmp) {
    return static_cast<std::int32_t>(kFileHeaderSize + bmp.headerSize);
}

}  // namespace tvx::bmp
