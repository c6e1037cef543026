// Included first by every file that defines exported functions: marks the
// public header's declarations as this library's exports.
#pragma once

#if defined(_WIN32)
// Names and decoration are fixed by the module definition file.
#define TVX_API
#else
#define TVX_API __attribute__((visibility("default")))
#endif

#include <cstdint>

#include "tvx.h"
#include "frame/image_library.h"
#include "frame/progress_meter.h"

// A host's progress callback and user value as the image meter holds them:
// they reach the host unchanged, only their types differ.
inline tvx::ProgressCallback ToMeterCallback(TVX_ProgressCallback callback) {
    return reinterpret_cast<tvx::ProgressCallback>(reinterpret_cast<void (*)()>(callback));
}
inline void* ToMeterUser(int32_t user) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(user)));
}
