#include "model/page_operation.h"

namespace tvx {

namespace {

// pageValid (count) says whether the call's page index suits an image of
// `count` pages.
template <typename PageValid>
ResultCode Open(ImageLibrary& library, ImageHandle handle, PageValid pageValid, bool argumentsValid, Image*& image) {
    image = nullptr;
    SyncScope sync(library);
    if (sync.Refused()) return Busy;
    const std::int32_t index = library.FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* found = library.ImageAt(index);
    if (!pageValid(found->PageCount()) || !argumentsValid) return InvalidArgument;
    image = found;
    return kOk;
}

}  // namespace

ResultCode OpenPageCall(ImageLibrary& library, ImageHandle handle, std::int32_t page, PageRange range,
                        bool argumentsValid, Image*& image) {
    return Open(
        library, handle,
        [page, range](std::int32_t count) {
            switch (range) {
            case PageRange::One: return page >= 0 && page < count;
            case PageRange::OneOrAll: return page < count;
            case PageRange::Position: return page <= count;
            }
            return false;
        },
        argumentsValid, image);
}

ResultCode OpenImageCall(ImageLibrary& library, ImageHandle handle, bool argumentsValid, Image*& image) {
    return Open(
        library, handle, [](std::int32_t) { return true; }, argumentsValid, image);
}

}  // namespace tvx
