/*
 * Gives the C interface its page-writing calls: adding, inserting, deleting and moving pages in a
 * file, and setting how a page is saved. Each wrapper hands its arguments, in the order received,
 * to the method of the same name without the prefix on the object Library() returns, and passes
 * its result code back unchanged. No argument is tested here, so ranges and null pointers are left
 * to that method.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_AppendPageToFile(TVX_IMAGE image, int32_t page, const char* fileName, int32_t mode) {
    return Library().AppendPageToFile(image, page, fileName, mode);
}

TVX_RESULT TVX_CALL TVX_InsertPageToFile(TVX_IMAGE image, int32_t page, const char* fileName, int32_t position) {
    return Library().InsertPageToFile(image, page, fileName, position);
}

TVX_RESULT TVX_CALL TVX_DeletePageFromFile(const char* fileName, int32_t page, TVX_ProgressCallback callback,
                                           int32_t user) {
    // The callback and its user value are converted separately but belong together, so both must
    // come from the same call.
    return Library().DeletePageFromFile(fileName, page, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_MovePageInFile(const char* fileName, int32_t from, int32_t to, TVX_ProgressCallback callback,
                                       int32_t user) {
    return Library().MovePageInFile(fileName, from, to, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_SetSaveFormat(TVX_IMAGE image, int32_t page, int32_t formatId) {
    return Library().SetSaveFormat(image, page, formatId);
}

TVX_RESULT TVX_CALL TVX_SetSaveParam(TVX_IMAGE image, int32_t page, int32_t bitsPerPixel, int32_t grayscale,
                                     int32_t dither) {
    return Library().SetSaveParam(image, page, bitsPerPixel, grayscale, dither);
}

TVX_RESULT TVX_CALL TVX_SetCompression(TVX_IMAGE image, int32_t page, int32_t compression, int32_t level) {
    return Library().SetCompression(image, page, compression, level);
}

TVX_RESULT TVX_CALL TVX_SetInterlaced(TVX_IMAGE image, int32_t page, int32_t interlaced) {
    return Library().SetInterlaced(image, page, interlaced);
}

}  // extern "C"
