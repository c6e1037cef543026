/*
 * Finds an image by its handle inside a SyncScope and hands it out only once the page index and
 * the caller's arguments have passed.
 */
#include "model/page_call_frame.h"

namespace tvx {

ResultCode OpenPageCall(ImageLibrary& library, ImageHandle handle, std::int32_t page, PageRange range,
                        bool argumentsValid, Image*& image) {
    image = nullptr;
    SyncScope sync(library);
    if (sync.Refused()) return Busy;
    const std::int32_t index = library.FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* found = library.ImageAt(index);
    // A negative index passes only under OneOrAll, and then even for an image without pages.
    const bool pageValid = page < found->PageCount() && (page >= 0 || range == PageRange::OneOrAll);
    if (!pageValid || !argumentsValid) return InvalidArgument;
    image = found;
    return kOk;
}

}  // namespace tvx
