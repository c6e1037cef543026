/*
 * Moves uncompressed page data between the host's memory and an image through Library(), with
 * pointers and layout values passed on as given.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_InsertPageFromMemory(TVX_IMAGE image, int32_t position, int32_t width, int32_t height,
                                             uint32_t dataFormat, uint32_t colourCount, const void* colourTable,
                                             const void* bits, int32_t stride) {
    return Library().InsertPageFromMemory(image, position, width, height, dataFormat, colourCount, colourTable, bits,
                                          stride);
}

// The three buffers come without sizes, so the host must make them large enough for the page
// before the call.
TVX_RESULT TVX_CALL TVX_GetPageData(TVX_IMAGE image, int32_t page, void* header, void* colourTable, void* bits,
                                    uint32_t alignment) {
    return Library().GetPageData(image, page, header, colourTable, bits, alignment);
}

}  // extern "C"
