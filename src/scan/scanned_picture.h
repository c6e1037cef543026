// A picture as the scanning module delivers it: a packed DIB (a
// BITMAPINFOHEADER or a later, longer version; the colour table; for bit
// fields after a 40-byte header the three masks; then the rows), in memory
// of the module's whose extent nothing but the header tells.
#pragma once

#include "model/page.h"

namespace tvx {

// Decodes the picture into a new page that the caller owns: Mono1 for 1
// bit, Palette8 for 4 and 8 bits (colours in use from the header, or 2, 16
// or 256 when it says 0), Rgb24 for 16, 24 and 32 bits; rows bottom-up for
// a positive height, top-down for a negative one, run-length streams in
// either order. A resolution in the header becomes the page's 'DPIX' and
// 'DPIY'.
//
// The header is not trusted. InvalidArgument for a header shorter than 40
// bytes, a width at or below 0, a height of -2^31, more than 256 colours in
// use, a run-length picture that does not say its size, a picture whose
// header, tables and rows would not fit in 32-bit memory from its address on,
// or masks that are not 4-byte aligned. OutOfMemory for a bit count and
// compression that give no page, or a page that cannot be had.
ResultCode DecodeScannedPicture(const void* packedBitmap, Page*& page);

}  // namespace tvx
