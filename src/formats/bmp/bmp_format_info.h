// The one format the built-in plug-in serves.
#pragma once

#include "tvx_plugin.h"

namespace tvx::bmp {

// 'BMP ', "BMP Files", "*.bmp", signature "BM" over the first 2 bytes,
// flags 0x33 (open and save, plus two bits the host does not read).
const TVX_FormatInfo& BmpFormatInfo();

}  // namespace tvx::bmp
