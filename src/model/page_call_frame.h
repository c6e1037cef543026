// The opening of every call on one page of an image, up to the point where
// the image list is no longer needed: EnterSync, FindImage, the argument
// checks, LeaveSync.
#pragma once

#include <cstdint>

#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

enum class PageRange {
    One,       // the page index must be 0 to count - 1
    OneOrAll,  // a negative index selects every page
};

// Returns kOk with the image, or Busy (the host refused; no leave call), or
// InvalidArgument (unknown handle, page index out of range, or
// argumentsValid false: the call's own arguments failed their checks inside
// the bracket).
ResultCode OpenPageCall(ImageLibrary& library, ImageHandle handle, std::int32_t page, PageRange range,
                        bool argumentsValid, Image*& image);

// The pages a call selects: first to last, empty when the image has none.
struct SelectedPages {
    std::int32_t first;
    std::int32_t last;
};
inline SelectedPages Select(const Image& image, std::int32_t page) {
    return page < 0 ? SelectedPages{0, image.PageCount() - 1} : SelectedPages{page, page};
}

}  // namespace tvx
