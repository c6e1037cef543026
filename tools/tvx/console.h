// Terminal output of the tvx command: result names and a progress bar.
#pragma once

#include <cstdint>
#include <string>

#include "tvx.h"

namespace tvxtool {

// "TVX_INVALID_ARGUMENT (0xFFFF0002)" and the like.
std::string ResultName(TVX_RESULT result);

// A progress callback that draws a bar on standard error when it is a
// terminal; pass a ProgressBar's address as the user value.
class ProgressBar {
public:
    explicit ProgressBar(const char* label);
    static int32_t TVX_CALL Callback(int32_t phase, uint32_t value, int32_t user);
    int32_t User() { return static_cast<int32_t>(reinterpret_cast<intptr_t>(this)); }

private:
    void Draw(uint32_t value, bool done);
    const char* label_;
    uint32_t total_ = 0;
    int shown_ = -1;
    bool terminal_;
};

}  // namespace tvxtool
