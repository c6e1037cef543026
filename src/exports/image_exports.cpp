/*
 * C entry points that create, clone and remove images and that insert, copy, move and remove their
 * pages. The host names an image by its TVX_IMAGE handle, which goes to Library() unchecked
 * together with page numbers and positions. Creating and cloning have no out parameter, so
 * whatever the host learns of the new image comes back in the return value.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_CreateEmptyImage(void) { return Library().CreateEmptyImage(); }
TVX_RESULT TVX_CALL TVX_RemoveImage(TVX_IMAGE image) { return Library().RemoveImage(image); }
TVX_RESULT TVX_CALL TVX_CloneImage(TVX_IMAGE image) { return Library().CloneImage(image); }
TVX_RESULT TVX_CALL TVX_GetPagesCount(TVX_IMAGE image) { return Library().GetPagesCount(image); }
TVX_RESULT TVX_CALL TVX_GetPageWidth(TVX_IMAGE image, int32_t page) { return Library().GetPageWidth(image, page); }
TVX_RESULT TVX_CALL TVX_GetPageHeight(TVX_IMAGE image, int32_t page) { return Library().GetPageHeight(image, page); }

TVX_RESULT TVX_CALL TVX_CopyPage(TVX_IMAGE sourceImage, int32_t sourcePage, TVX_IMAGE destinationImage,
                                 int32_t position) {
    return Library().CopyPage(sourceImage, sourcePage, destinationImage, position);
}

// Takes its arguments in the same order as TVX_CopyPage; the position belongs to the destination
// image, not to the source.
TVX_RESULT TVX_CALL TVX_MovePage(TVX_IMAGE sourceImage, int32_t sourcePage, TVX_IMAGE destinationImage,
                                 int32_t position) {
    return Library().MovePage(sourceImage, sourcePage, destinationImage, position);
}

TVX_RESULT TVX_CALL TVX_RemovePage(TVX_IMAGE image, int32_t page) { return Library().RemovePage(image, page); }

// The colour arrives as a Windows colour value; the kernels want blue in the
// lowest byte. The top byte passes unchanged.
TVX_RESULT TVX_CALL TVX_InsertNewPage(TVX_IMAGE image, int32_t position, int32_t bitsPerPixel, int32_t width,
                                      int32_t height, uint32_t colour) {
    // WindowsColour names the order the value arrives in, and ToTable swaps its red and blue
    // bytes: 0x80112233 becomes 0x80332211.
    return Library().InsertNewPage(image, position, bitsPerPixel, width, height, ToTable(WindowsColour(colour)));
}

}  // extern "C"
