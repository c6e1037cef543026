#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_SetSync(TVX_SyncCallback callback, int32_t user) {
    return Library().SetSync(callback, user);
}

TVX_RESULT TVX_CALL TVX_SetCallback(TVX_IMAGE image, TVX_ProgressCallback callback, int32_t user) {
    return Library().SetCallback(image, // The host's user value is handed back as it came; only its type differs.
                                 reinterpret_cast<ProgressCallback>(reinterpret_cast<void (*)()>(callback)),
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(user))));
}

}  // extern "C"
