#include "model/page_operation.h"

namespace tvx {

ResultCode OpenPageCall(ImageLibrary& library, ImageHandle handle, std::int32_t page, PageRange range,
                        bool argumentsValid, Image*& image) {
    image = nullptr;
    SyncScope sync(library);
    if (sync.Refused()) return Busy;
    const std::int32_t index = library.FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* found = library.ImageAt(index);
    bool pageValid = false;
    switch (range) {
    case PageRange::One: pageValid = page >= 0 && page < found->PageCount(); break;
    case PageRange::OneOrAll: pageValid = page < found->PageCount(); break;
    case PageRange::Position: pageValid = page <= found->PageCount(); break;
    }
    if (!pageValid || !argumentsValid) return InvalidArgument;
    image = found;
    return kOk;
}

}  // namespace tvx
