// A page's header and colour table handed to Windows as one BITMAPINFO.
// Pages keep their rows top row first under a positive height; Windows reads
// a negative height as rows stored top-down, so the height is negated for
// the call and put back when the scope ends.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

class TopDownBitmapInfo {
public:
    explicit TopDownBitmapInfo(Page& page) : page_(page), height_(page.header.height) {
        page_.header.height = -height_;
    }
    ~TopDownBitmapInfo() { page_.header.height = height_; }
    TopDownBitmapInfo(const TopDownBitmapInfo&) = delete;
    TopDownBitmapInfo& operator=(const TopDownBitmapInfo&) = delete;

    // The header followed by the colour table.
    void* Info() const { return &page_.header; }

private:
    Page& page_;
    std::int32_t height_;
};

// Handles cross the exported interface as 32-bit results.
inline ResultCode HandleResult(void* handle) {
    return static_cast<ResultCode>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace tvx
