/*
 * C entry points that read images from a file or from memory, read single pages, close an image's
 * file and query properties of a page. The calls that start a read also take a progress callback
 * and a user value, retyped by the helpers of export.h before they reach Library().
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_ReadImageFromFile(const char* fileName, TVX_ProgressCallback callback, int32_t user) {
    // The user value is widened without its sign: -1 becomes the pointer value 0xFFFFFFFF, also
    // where pointers have 64 bits.
    return Library().ReadImageFromFile(fileName, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_AddImageFromFile(const char* fileName, TVX_ProgressCallback callback, int32_t user) {
    return Library().AddImageFromFile(fileName, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_ReadImageFromMemory(const void* data, int32_t size, TVX_ProgressCallback callback,
                                            int32_t user) {
    return Library().ReadImageFromMemory(data, size, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_ReadPage(TVX_IMAGE image, int32_t page) { return Library().ReadPage(image, page); }
TVX_RESULT TVX_CALL TVX_CloseImageFile(TVX_IMAGE image) { return Library().CloseImageFile(image); }

// The property is asked for through the value pointer, which goes on unchecked, as in the two
// calls below.
TVX_RESULT TVX_CALL TVX_GetCompression(TVX_IMAGE image, int32_t page, int32_t* value) {
    return Library().GetCompression(image, page, value);
}
TVX_RESULT TVX_CALL TVX_GetSrcFormat(TVX_IMAGE image, int32_t page, int32_t* value) {
    return Library().GetSrcFormat(image, page, value);
}
TVX_RESULT TVX_CALL TVX_GetInterlaced(TVX_IMAGE image, int32_t page, int32_t* value) {
    return Library().GetInterlaced(image, page, value);
}

}  // extern "C"
