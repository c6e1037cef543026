// TVX_MovePage: pages moved into another image, or to another position of
// the same image.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::MovePage(ImageHandle sourceHandle, std::int32_t sourcePage, ImageHandle destinationHandle,
                                  std::int32_t position) {
    // The bracket stays open for the whole move.
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t destinationIndex = FindImage(destinationHandle);
    std::int32_t sourceIndex = FindImage(sourceHandle);
    if (destinationIndex < 0 || sourceIndex < 0) return InvalidArgument;
    Image* destination = ImageAt(destinationIndex);
    Image* source = ImageAt(sourceIndex);
    if (sourcePage > source->PageCount() - 1 || position > destination->PageCount()) return InvalidArgument;
    if (position < 0) position = destination->PageCount();

    if (source == destination) {
        if (sourcePage < 0) return InvalidArgument;
        if (sourcePage == position) return kOk;
        Page* page = GetPage(*source, sourcePage);
        if (!page) return Failed;
        // A failed decode removed the page; the position may now be past the end.
        if (position > source->PageCount()) return Failed;
        if (sourcePage < position) {
            if (source->InsertPage(position, page) != kOk) return OutOfMemory;
            source->pages.RemoveAt(sourcePage);
        } else {
            source->pages.RemoveAt(sourcePage);
            source->InsertPage(position, page);  // cannot fail: an entry was just freed
        }
        return kOk;
    }

    const std::int32_t first = sourcePage < 0 ? 0 : sourcePage;
    const std::int32_t last = sourcePage < 0 ? source->PageCount() - 1 : sourcePage;
    for (std::int32_t i = last; i >= first; --i) {
        Page* page = GetPage(*source, i);
        if (!page) return Failed;
        if (destination->InsertPage(position, page) != kOk) return OutOfMemory;
        source->pages.RemoveAt(i);
    }
    return kOk;
}

}  // namespace tvx
