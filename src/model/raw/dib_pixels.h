// Raw pixel data in DIB layout, lying in memory that the library does not
// own (the host's, the clipboard's, a scanner's), turned into a new page.
//
//   DibPixels pixels{width, height, kRawRgb24, 0, nullptr, lastRow, -rowSize};
//   ResultCode r = CheckDibPixels(pixels);    // InvalidArgument or kOk
//   Page* page = nullptr;
//   if (r == kOk) r = DecodeDibPixels(pixels, page);  // a new page, or a failure
//
// A packed DIB (header, colour table or masks, rows in one block) is
// described with DescribePackedDib and then decoded the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/result_codes.h"
#include "model/page.h"

namespace tvx {

// `available` for data whose extent the caller vouches for but cannot state.
constexpr std::size_t kUnknownExtent = static_cast<std::size_t>(-1);

struct DibPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t dataFormat = 0;  // a RawDataFormat code
    // Indexed layouts: entries in `colourTable` (blue, green, red, reserved),
    // copied into the page as they are. 16 and 32 bits: anything but 0 means
    // that `colourTable` holds the red, green and blue masks.
    std::uint32_t colourCount = 0;
    const void* colourTable = nullptr;
    // Uncompressed: the first row to decode (the picture's top row), each
    // next row `stride` bytes on; a negative stride walks bottom-up data from
    // its last stored row. Run-length: the start of the stream (no stride).
    const std::uint8_t* bits = nullptr;
    std::int32_t stride = 0;
    // kUnknownExtent: the data is decoded as the caller describes it, through
    // the codec module's BMPDecode (every row present, a run-length stream
    // ended by its end-of-bitmap escape or by filling the page). Otherwise
    // the bytes that may be read: from the lowest row in memory (bits for a
    // positive stride, the last stored row for a negative one) or from the
    // start of the stream. Rows past them decode as zeros, a stream cut
    // short ends there.
    std::size_t available = kUnknownExtent;
    // Run-length: the stream starts with the bottom row (a DIB of positive
    // height); the page's rows are put in picture order after decoding.
    bool bottomUpStream = false;
};

// The checks that need no memory: InvalidArgument for a data format outside
// 1 to 8, a negative width or height, an indexed layout with more than 256
// colours (a 1-bit one with more than 2) or with colours but no table, a
// masked layout with a colour count but no masks, or no pixels for a picture
// of at least one pixel. Otherwise kOk.
ResultCode CheckDibPixels(const DibPixels& pixels);

// Decodes checked data into a new page of the layout's format (Mono1,
// Palette8 or Rgb24) with its colours in use and colour table (indexed
// layouts) and its pixels; the caller owns the page. Failures leave `page`
// null: OutOfMemory when the page or its buffer cannot be had or the buffer
// would not fit in 31 bits; Failed for a width of 0 (a page without
// pixels); InvalidArgument for uncompressed rows of unknown extent that
// would run past either end of the address space; a decoder failure.
ResultCode DecodeDibPixels(const DibPixels& pixels, Page*& page);

// Reads a packed DIB of `size` bytes: a BITMAPINFOHEADER (or a later, longer
// version), the colour table (colours used, or 2, 16 or 256 entries for 1,
// 4 and 8 bits when 0), bit-field masks (after a 40-byte header, inside a
// longer one), then the rows, bottom-up for a positive height and top-down
// for a negative one. `pixels` describes the rows with `available` bounded
// by the block. The masks are read in place: a block with masks must be
// 4-byte aligned (global memory is). InvalidArgument when the block is too
// short for its header, table or masks, holds a depth and compression that
// no layout takes, or has masks at an address that is not 4-byte aligned.
ResultCode DescribePackedDib(const void* block, std::size_t size, DibPixels& pixels);

}  // namespace tvx
