// The opening of the calls that hand one page to Windows.
#pragma once

#include <cstdint>

#include "frame/image_library.h"
#include "model/page.h"

namespace tvx {

// The frame's opening with a page index from 0 to count - 1 (Busy without a
// leave call, InvalidArgument), then the page through GetPage, which decodes
// a page still in the image's file. kOk with `page` null when the page
// cannot be had; each call answers that in its own way.
ResultCode OpenWindowsPage(ImageLibrary& library, ImageHandle handle, std::int32_t index, Page*& page);

}  // namespace tvx
