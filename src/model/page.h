// One raster picture of an image: pixels in one of four formats, a 40-byte
// DIB header and a 256-entry colour table that together form a BITMAPINFO,
// a name, and tagged fields.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/progress_meter.h"
#include "frame/result_codes.h"
#include "model/text_field_list.h"

namespace tvx {

enum PixelFormat : std::int32_t {
    kNoPixels = -2,
    kMono1 = 0,
    kGray8 = 1,
    kPalette8 = 2,
    kRgb24 = 3,
};

// The Windows BITMAPINFOHEADER layout.
struct DibHeader {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;  // always positive; rows are stored top row first
    std::uint16_t planes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t sizeImage;
    std::int32_t xPelsPerMeter;
    std::int32_t yPelsPerMeter;
    std::uint32_t clrUsed;
    std::uint32_t clrImportant;
};
static_assert(sizeof(DibHeader) == 40, "the DIB header is 40 bytes");

// The Windows RGBQUAD layout.
struct ColourEntry {
    std::uint8_t blue, green, red, reserved;
};
static_assert(sizeof(ColourEntry) == 4, "a colour entry is 4 bytes");

// A rectangle in picture coordinates: left, top, width and height in pixels,
// row 0 at the top. Kernels that take one are given a rectangle that lies
// inside their page.
struct PageRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// Progress function of the StageCallback shape handed to page operations.
using ProgressFunction = std::int32_t(TVX_STDCALL*)(std::int32_t phase, std::uint32_t value, void* context);

// Bits in the header for a format (1, 8, 24; 0 without pixels).
std::uint16_t BitCountOf(std::int32_t format);
// Bytes of one row before padding, or 0 for no format.
std::uint64_t RowBytesOf(std::int32_t format, std::int32_t width);

class Page : public Allocated {
public:
    Page();
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    std::int32_t Width() const { return header.width; }
    std::int32_t Height() const { return header.height; }
    bool HasPixels() const { return format >= 0; }
    bool InUse() const { return dc != nullptr; }
    std::uint8_t* Row(std::int32_t y) const { return bits + static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(stride); }
    // Sets format, size and the header's bit count; pixels are not touched.
    void SetShape(std::int32_t pixelFormat, std::int32_t width, std::int32_t height);
    // Frees the old name and keeps a copy of text (or null).
    ResultCode SetName(const char* text);

    std::int32_t format = kNoPixels;
    std::uint8_t* bits = nullptr;
    void* dc = nullptr;
    void* previousBitmap = nullptr;
    void* dibSection = nullptr;
    std::int32_t stride = 0;
    std::int32_t imageSize = 0;
    char* name = nullptr;
    std::int32_t sourceIndex = -1;
    TextFieldList fields;
    DibHeader header;
    ColourEntry colours[256];
};

// Closes the device context of a page destroyed while one is open (its
// memory device context and DIB section). The Windows display code installs
// it at start-up; a build without it never opens one.
using DeviceContextCloser = void (*)(Page& page);
void InstallDeviceContextCloser(DeviceContextCloser closer);

// Frees pixels, name and field texts; the page holds no pixels afterwards.
// Device-context fields, colour entries and the other header fields stay.
void ClearPage(Page& page);
// Allocates a zeroed buffer for the page's format, width and height.
ResultCode AllocatePixels(Page& page);
// Makes the destination the source's attributes without pixels.
ResultCode CopyPageAttributes(Page& destination, const Page& source);
// Makes the destination an exact copy of the source, pixels included.
ResultCode DuplicatePage(const Page& source, Page& destination, ProgressFunction progress, void* context);
// Exchanges everything but the device-context fields.
void SwapPages(Page& a, Page& b);
// Permutes the three bytes of each colour (pixels of Rgb24, table of Mono1
// and Palette8); codes 1 to 5, anything else does nothing.
void ReorderChannels(Page& page, std::int32_t code);
// Entry i becomes grey level i.
void FillGreyRamp(ColourEntry* table);

}  // namespace tvx
