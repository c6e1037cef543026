/*
 * Passes drawing, bitmap and palette calls on to GDI, with handles travelling as plain pointers
 * and cast back here. Ownership stays with the caller: the screen's device context is released, a
 * memory one deleted, and bitmaps and palettes go to DeleteGraphicsObject. An object selected into
 * a device context has to be swapped out again before it is deleted, which is why the selecting
 * calls return the previous one. Colour tables are read as RGB values, not palette indices.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

namespace {

HDC Dc(void* dc) { return static_cast<HDC>(dc); }
const BITMAPINFO* Info(const void* info) { return static_cast<const BITMAPINFO*>(info); }

}  // namespace

std::int32_t DibRowsToDevice(void* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t sourceX, std::int32_t sourceY, std::uint32_t firstRow, std::uint32_t rows,
                             const void* bits, const void* info) {
    return SetDIBitsToDevice(Dc(dc), x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), sourceX, sourceY,
                             firstRow, rows, bits, Info(info), DIB_RGB_COLORS);
}

std::int32_t StretchDibToDevice(void* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                                std::int32_t sourceHeight, const void* bits, const void* info) {
    return StretchDIBits(Dc(dc), x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, bits, Info(info),
                         DIB_RGB_COLORS, SRCCOPY);
}

std::int32_t SetStretchMode(void* dc, std::int32_t mode) { return SetStretchBltMode(Dc(dc), mode); }

void* ScreenDeviceContext() { return GetDC(nullptr); }

// A context from GetDC goes back through ReleaseDC; DeleteDC is for those made by
// CreateMemoryDeviceContext.
void ReleaseScreenDeviceContext(void* dc) {
    if (dc) ReleaseDC(nullptr, Dc(dc));
}

void* CreateMemoryDeviceContext(void* dc) { return CreateCompatibleDC(Dc(dc)); }

void DeleteMemoryDeviceContext(void* dc) {
    if (dc) DeleteDC(Dc(dc));
}

// Keep the returned object and select it back before deleting the new one or its device context.
void* SelectIntoDeviceContext(void* dc, void* object) { return SelectObject(Dc(dc), static_cast<HGDIOBJ>(object)); }

// GDI batches calls, so this must come before the pixels of a DIB section are touched directly
// after drawing.
void FlushGraphics() { GdiFlush(); }

void DeleteGraphicsObject(void* object) {
    if (object) DeleteObject(static_cast<HGDIOBJ>(object));
}

void* CreateDeviceBitmap(void* dc, std::int32_t width, std::int32_t height) {
    return CreateCompatibleBitmap(Dc(dc), width, height);
}

std::int32_t SetBitmapRows(void* bitmap, std::uint32_t firstRow, std::uint32_t rows, const void* bits,
                           const void* info) {
    // GDI uses the device context only for palette-index colours, so null will do here. The bitmap
    // must not be selected into a device context during the call.
    return SetDIBits(nullptr, static_cast<HBITMAP>(bitmap), firstRow, rows, bits, Info(info), DIB_RGB_COLORS);
}

std::int32_t GetBitmapRows(void* dc, void* bitmap, std::uint32_t firstRow, std::uint32_t rows, void* bits,
                           void* info) {
    // `info` is both input and output: its header asks for a format, and GDI writes the colour
    // table, or with null bits the description, back into it.
    return GetDIBits(Dc(dc), static_cast<HBITMAP>(bitmap), firstRow, rows, bits, static_cast<BITMAPINFO*>(info),
                     DIB_RGB_COLORS);
}

bool DescribeBitmap(void* bitmap, BitmapShape& shape) {
    // Cleared first, so a failed call leaves zeros and no stale sizes.
    shape = BitmapShape{0, 0, 0};
    // GetObject fills in whatever record the handle's type has: only a
    // bitmap may be read into a BITMAP.
    if (!bitmap || GetObjectType(static_cast<HGDIOBJ>(bitmap)) != OBJ_BITMAP) return false;
    BITMAP record{};
    if (GetObjectA(static_cast<HGDIOBJ>(bitmap), sizeof record, &record) != static_cast<int>(sizeof record))
        return false;
    shape.width = record.bmWidth;
    shape.height = record.bmHeight;
    // Planes count too: 1 plane of 32 bits gives 32, and 4 planes of 1 bit give 4.
    shape.bitCount = static_cast<std::int32_t>(record.bmPlanes) * static_cast<std::int32_t>(record.bmBitsPixel);
    return true;
}

void* CreateDibSection(void* dc, const void* info, void** bits) {
    *bits = nullptr;
    // With no file mapping passed, the system allocates the pixels itself; they live as long as
    // the bitmap and must not be freed separately.
    return CreateDIBSection(Dc(dc), Info(info), DIB_RGB_COLORS, bits, nullptr, 0);
}

bool DibSectionPixels(void* section, void** bits, std::size_t* size) {
    *bits = nullptr;
    *size = 0;
    if (!section || GetObjectType(static_cast<HGDIOBJ>(section)) != OBJ_BITMAP) return false;
    DIBSECTION record{};
    // For a bitmap that is no DIB section GetObjectA fills in only the shorter BITMAP, so the
    // returned size differs and the handle is refused.
    if (GetObjectA(static_cast<HGDIOBJ>(section), sizeof record, &record) != static_cast<int>(sizeof record) ||
        !record.dsBm.bmBits)
        return false;
    *bits = record.dsBm.bmBits;
    // The height may carry a sign for the row order, but the size needs the count: 32 bytes per
    // row and 5 rows give 160 bytes.
    const LONG rows = record.dsBm.bmHeight < 0 ? -record.dsBm.bmHeight : record.dsBm.bmHeight;
    *size = static_cast<std::size_t>(record.dsBm.bmWidthBytes) * static_cast<std::size_t>(rows);
    return true;
}

void* CreateColourPalette(const void* entries, std::uint32_t count) {
    // The upper bound also protects the fixed array of 256 entries below.
    if (count == 0 || count > 256) return nullptr;
    // LOGPALETTE with room for 256 entries, on the stack.
    struct {
        // The fields must keep the layout of LOGPALETTE, two WORDs followed by the entries,
        // because the record is cast to it below.
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } palette{};
    // The version number Windows requires in a LOGPALETTE.
    palette.version = 0x300;
    palette.count = static_cast<WORD>(count);
    // The two records order their colours differently: the quad {10, 20, 30, 0} is blue, green,
    // red and becomes the entry {30, 20, 10, 0}.
    const auto* quads = static_cast<const RGBQUAD*>(entries);
    for (std::uint32_t i = 0; i < count; ++i)
        palette.entries[i] = PALETTEENTRY{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette));
}

void* DefaultPalette() { return GetStockObject(DEFAULT_PALETTE); }

void* SelectAndRealizePalette(void* dc, void* palette) {
    // FALSE selects it as a foreground palette. Realising must follow the selection, as it maps
    // the palette currently selected.
    HPALETTE previous = SelectPalette(Dc(dc), static_cast<HPALETTE>(palette), FALSE);
    RealizePalette(Dc(dc));
    return previous;
}

void RestorePalette(void* dc, void* palette) {
    // Null, as returned when the selection failed, means there is nothing to put back.
    if (palette) SelectPalette(Dc(dc), static_cast<HPALETTE>(palette), FALSE);
}

}  // namespace tvx::platform
#endif
