/*
 * Flat C entry points for a page's resolution, name, text fields, palette and single pixels. A
 * call goes straight to the method of the same name on the object Library() returns, and that
 * method's result is the host's result. Handles, page numbers, pointers and buffer sizes are
 * passed on unchecked. The work done here is on argument types alone: palette indices become
 * unsigned and single colours are wrapped as Windows colour values.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_GetDPI(TVX_IMAGE image, int32_t page, int32_t* dpiX, int32_t* dpiY) {
    return Library().GetDPI(image, page, dpiX, dpiY);
}

TVX_RESULT TVX_CALL TVX_SetDPI(TVX_IMAGE image, int32_t page, int32_t dpiX, int32_t dpiY) {
    return Library().SetDPI(image, page, dpiX, dpiY);
}

TVX_RESULT TVX_CALL TVX_SetPageName(TVX_IMAGE image, int32_t page, const char* name) {
    return Library().SetPageName(image, page, name);
}

TVX_RESULT TVX_CALL TVX_GetPageName(TVX_IMAGE image, int32_t page, char* buffer, int32_t size) {
    return Library().GetPageName(image, page, buffer, size);
}

TVX_RESULT TVX_CALL TVX_SetTextField(TVX_IMAGE image, int32_t page, int32_t index, const char* text) {
    return Library().SetTextField(image, page, index, text);
}

TVX_RESULT TVX_CALL TVX_GetTextField(TVX_IMAGE image, int32_t page, int32_t index, char* buffer, int32_t size) {
    return Library().GetTextField(image, page, index, buffer, size);
}

// The cast keeps negative numbers away from the library method: an index of -1 arrives there as
// 4294967295.
TVX_RESULT TVX_CALL TVX_GetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index) {
    return Library().GetPaletteItem(image, page, static_cast<uint32_t>(index));
}

// Unlike in TVX_SetPixel, the colour is not put through ToTable, so the method receives it as a
// WindowsColour.
TVX_RESULT TVX_CALL TVX_SetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index, uint32_t colour) {
    return Library().SetPaletteItem(image, page, static_cast<uint32_t>(index), WindowsColour(colour));
}

TVX_RESULT TVX_CALL TVX_GetPalette(TVX_IMAGE image, int32_t page, uint32_t* colours, int32_t* count) {
    return Library().GetPalette(image, page, colours, count);
}

// The host's array goes on as raw 32-bit values, without the WindowsColour wrapping a single item
// gets.
TVX_RESULT TVX_CALL TVX_SetPalette(TVX_IMAGE image, int32_t page, const uint32_t* colours, int32_t count) {
    return Library().SetPalette(image, page, colours, count);
}

TVX_RESULT TVX_CALL TVX_GetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y) {
    return Library().GetPixel(image, page, x, y);
}

// The kernels want the colour in table order; the top byte passes unchanged.
TVX_RESULT TVX_CALL TVX_SetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, uint32_t colour) {
    return Library().SetPixel(image, page, x, y, ToTable(WindowsColour(colour)));
}

}  // extern "C"
