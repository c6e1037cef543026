/*
 * C entry points for scanning through TWAIN, through WIA, or through a call that names neither.
 * All share one signature, and the helpers of export.h retype the callback and user value.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

// The first two arguments have the same type, so swapping them would compile unnoticed.
TVX_RESULT TVX_CALL TVX_TWAINScanImage(int32_t selectSource, int32_t acquire, TVX_ProgressCallback callback,
                                       int32_t user) {
    return Library().TWAINScanImage(selectSource, acquire, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_WIAScanImage(int32_t selectSource, int32_t acquire, TVX_ProgressCallback callback,
                                     int32_t user) {
    return Library().WIAScanImage(selectSource, acquire, ToMeterCallback(callback), ToMeterUser(user));
}

TVX_RESULT TVX_CALL TVX_ScanImage(int32_t selectSource, int32_t acquire, TVX_ProgressCallback callback,
                                  int32_t user) {
    return Library().ScanImage(selectSource, acquire, ToMeterCallback(callback), ToMeterUser(user));
}

}  // extern "C"
