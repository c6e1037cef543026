// Included first by every file that defines exported functions: marks the
// public header's declarations as this library's exports.
#pragma once

#if defined(_WIN32)
// Names and decoration are fixed by the module definition file.
#define TVX_API
#else
#define TVX_API __attribute__((visibility("default")))
#endif

#include "tvx.h"
#include "frame/image_library.h"
