/*
 * Manages what a page owns, its pixel buffer, name and fields, and keeps the header in step with
 * the format. SetShape comes before AllocatePixels, which derives stride and buffer size from the
 * recorded format, width and height. ClearPage releases everything again and is also the
 * destructor's last step, after the installed closer has dealt with an open device context.
 */
#include "model/page.h"

#include <cstring>

namespace tvx {

std::uint16_t BitCountOf(std::int32_t format) {
    switch (format) {
    case kMono1: return 1;
    case kGray8:
    case kPalette8: return 8;
    case kRgb24: return 24;
    default: return 0;
    }
}

std::uint64_t RowBytesOf(std::int32_t format, std::int32_t width) {
    if (width <= 0) return 0;
    // 64-bit arithmetic, so that three bytes per pixel cannot wrap for a large width.
    std::uint64_t w = static_cast<std::uint32_t>(width);
    switch (format) {
    // Rounds up to whole bytes: 9 pixels take (9 + 7) / 8 = 2.
    case kMono1: return (w + 7) / 8;
    case kGray8:
    case kPalette8: return w;
    case kRgb24: return w * 3;
    default: return 0;
    }
}

Page::Page() {
    std::memset(&header, 0, sizeof header);
    header.size = sizeof(DibHeader);
    header.planes = 1;
    header.xPelsPerMeter = 72;
    header.yPelsPerMeter = 72;
    std::memset(colours, 0, sizeof colours);
}

namespace {
DeviceContextCloser g_closeDeviceContext = nullptr;
}  // namespace

void InstallDeviceContextCloser(DeviceContextCloser closer) { g_closeDeviceContext = closer; }

Page::~Page() {
    if (dc && g_closeDeviceContext) g_closeDeviceContext(*this);
    ClearPage(*this);
}

void Page::SetShape(std::int32_t pixelFormat, std::int32_t width, std::int32_t height) {
    format = pixelFormat;
    header.width = width;
    header.height = height;
    header.bitCount = BitCountOf(pixelFormat);
}

ResultCode Page::SetName(const char* text) {
    char* copy = nullptr;
    // Copying before freeing keeps the old name when memory runs out, and lets text point into the
    // current name.
    if (text && !(copy = MemDupString(text))) return OutOfMemory;
    MemFree(name);
    name = copy;
    return kOk;
}

void ClearPage(Page& page) {
    MemFree(page.bits);
    page.bits = nullptr;
    MemFree(page.name);
    page.name = nullptr;
    page.format = kNoPixels;
    page.header.width = 0;
    page.header.height = 0;
    page.fields.Clear();
    page.header.clrUsed = 0;
    page.header.bitCount = 0;
    page.stride = 0;
    page.imageSize = 0;
    // A negative index marks the page as not pending, so GetPage returns it without decoding.
    page.sourceIndex = -1;
}

ResultCode AllocatePixels(Page& page) {
    // The old buffer goes first, so after a failure the page has null bits and a stride of 0,
    // though its format and size remain.
    MemFree(page.bits);
    page.bits = nullptr;
    page.stride = 0;
    page.imageSize = 0;
    std::int32_t width = page.header.width;
    std::int32_t height = page.header.height;
    std::uint64_t rowBytes = RowBytesOf(page.format, width);
    // Tested before rowBytes, which is 0 for a negative width as well and would turn this answer
    // into Failed.
    if (page.format >= 0 && (width < 0 || height < 0)) return OutOfMemory;
    if (rowBytes == 0) return Failed;
    // stride x height + 4 must fit in 32 bits (and in a signed imageSize):
    // a size that wraps would give a buffer far smaller than the page.
    std::uint64_t stride = (rowBytes + 3) & ~std::uint64_t{3};
    // An Rgb24 page of 5 x 10 has 15 bytes per row, a stride of 16 and a size of 160; 164 bytes
    // are allocated.
    std::uint64_t size = stride * static_cast<std::uint64_t>(height);
    if (stride > INT32_MAX || size + 4 > INT32_MAX) return OutOfMemory;
    auto* bits = static_cast<std::uint8_t*>(MemAlloc(static_cast<std::size_t>(size) + 4));
    if (!bits) return OutOfMemory;
    page.bits = bits;
    page.stride = static_cast<std::int32_t>(stride);
    page.imageSize = static_cast<std::int32_t>(size);
    return kOk;
}

void FillGreyRamp(ColourEntry* table) {
    for (int i = 0; i < 256; ++i) {
        auto level = static_cast<std::uint8_t>(i);
        table[i] = ColourEntry{level, level, level, 0};
    }
}

}  // namespace tvx
