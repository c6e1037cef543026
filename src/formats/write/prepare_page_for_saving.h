// The copy of a page that a format plug-in encodes: converted to the pixel
// format and colour count its save check asked for, grey when asked, the
// source page never changed.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Fills the empty page `destination` from `source` (a page with pixels).
// pixelFormat 0 to 3 and colourCount come from the save check; dither and
// gray are 0 or 1. Reports as one stage of the caller's meter (`progress`
// and `meter` are a StageCallback and its meter). Results: kOk; Cancelled;
// the code of a failed conversion or reduction (OutOfMemory, Failed).
ResultCode PreparePageForSaving(const Page& source, Page& destination, std::int32_t pixelFormat,
                                std::uint32_t colourCount, std::int32_t dither, std::int32_t gray,
                                ProgressFunction progress, void* meter);

}  // namespace tvx
