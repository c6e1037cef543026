// The pieces of the call frame that every method's opening uses, beside the
// library object: the sync bracket of one call and the conversion between
// image handles and Image records. The frame of page operations built on
// them is model/page_operation.h.
#pragma once

#include <cstdint>

#include "frame/image_library.h"

namespace tvx {

// The image list bracket of one call: EnterSync on construction, LeaveSync
// at Leave() or at the end of the scope, unless the host refused.
class SyncScope {
public:
    explicit SyncScope(ImageLibrary& library) : library_(library), held_(library.EnterSync()) {}
    ~SyncScope() { Leave(); }
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;
    bool Refused() const { return !held_ && !left_; }
    void Leave() {
        if (held_) library_.LeaveSync();
        held_ = false;
        left_ = true;
    }

private:
    ImageLibrary& library_;
    bool held_;
    bool left_ = false;
};

inline Image* HandleToImage(ImageHandle handle) {
    return reinterpret_cast<Image*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(handle)));
}
inline ImageHandle ImageToHandle(const Image* image) {
    return static_cast<ImageHandle>(reinterpret_cast<std::uintptr_t>(image));
}

}  // namespace tvx
