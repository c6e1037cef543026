// A page copied into a bitmap of a device's format, and back.
#pragma once

#include "model/page.h"

namespace tvx {

// A bitmap compatible with `dc` (null: the screen) of the page's size,
// filled with its pixels; null when Windows cannot make one. The page must
// hold pixels.
void* DeviceBitmapOf(Page& page, void* dc);

// A new page holding a copy of a bitmap: 1-bit bitmaps give Mono1 pages, 2 to
// 8 bits Palette8 and deeper ones Rgb24, with the colours Windows reports
// through `palette` (null: the system's default palette). InvalidArgument for
// a handle that is not a live bitmap or whose rows Windows does not hand
// over, OutOfMemory. On failure `page` is null.
ResultCode PageOfDeviceBitmap(void* bitmap, void* palette, Page*& page);

}  // namespace tvx
