/*
 * Lets a host list the supported formats by index and fetch filter texts for opening and saving.
 * Texts go through a buffer the host owns, passed with its size.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_GetSupportedFormatsCount(void) { return Library().GetSupportedFormatsCount(); }
TVX_RESULT TVX_CALL TVX_GetFormatID(int32_t index) { return Library().GetFormatID(index); }
TVX_RESULT TVX_CALL TVX_GetFormatFlags(int32_t index) { return Library().GetFormatFlags(index); }

// Neither the index nor the buffer is checked here; a null buffer or a size of zero reaches the
// library method as given.
TVX_RESULT TVX_CALL TVX_GetFormatName(int32_t index, char* buffer, int32_t bufferSize) {
    return Library().GetFormatName(index, buffer, bufferSize);
}

TVX_RESULT TVX_CALL TVX_GetFormatExtentions(int32_t index, char* buffer, int32_t bufferSize) {
    return Library().GetFormatExtentions(index, buffer, bufferSize);
}

TVX_RESULT TVX_CALL TVX_GetOpenFilter(char* buffer, int32_t bufferSize) {
    return Library().GetOpenFilter(buffer, bufferSize);
}

TVX_RESULT TVX_CALL TVX_GetSaveFilter(char* buffer, int32_t bufferSize) {
    return Library().GetSaveFilter(buffer, bufferSize);
}

}  // extern "C"
