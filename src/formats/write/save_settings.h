// The per-page save settings: integer fields that the setters store and
// the writing code and the format plug-ins read.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "frame/image_library.h"

namespace tvx {

struct SaveSetting {
    std::uint32_t tag;
    std::int32_t value;
};

// Sets the fields on one page or, for a negative index, on every page in
// ascending order, decoding pages not decoded yet. A field that holds text
// is left alone. Results: kOk (also for every page of an image without
// pages); Busy; InvalidArgument; Failed when a page cannot be obtained
// (the walk stops there); OutOfMemory when a field cannot be added.
ResultCode SetSaveSettings(ImageLibrary& library, ImageHandle handle, std::int32_t page,
                           std::initializer_list<SaveSetting> settings);

}  // namespace tvx
