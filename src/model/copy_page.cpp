// TVX_CopyPage: copies of pages inserted into an image, in their order.
#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

ResultCode ImageLibrary::CopyPage(ImageHandle sourceHandle, std::int32_t sourcePage, ImageHandle destinationHandle,
                                  std::int32_t position) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t destinationIndex = FindImage(destinationHandle);
    std::int32_t sourceIndex = FindImage(sourceHandle);
    if (destinationIndex < 0 || sourceIndex < 0) return InvalidArgument;
    Image* destination = ImageAt(destinationIndex);
    Image* source = ImageAt(sourceIndex);
    // A negative sourcePage passes and selects every page; position may equal the page count,
    // which appends.
    if (sourcePage > source->PageCount() - 1 || position > destination->PageCount()) return InvalidArgument;
    sync.Leave();

    // Fixed once, before the loop: the destination grows with each copy, but all copies go in at
    // this same index.
    if (position < 0) position = destination->PageCount();
    const std::int32_t first = sourcePage < 0 ? 0 : sourcePage;
    const std::int32_t last = sourcePage < 0 ? source->PageCount() - 1 : sourcePage;
    const std::int32_t selected = last - first + 1;

    ProgressMeter& meter = source->meter;
    if (!meter.Start(nullptr, static_cast<std::uint32_t>(selected))) {
        meter.Finish(false);
        return Cancelled;
    }
    // Copying all pages of an empty image gives last = -1 and selected = 0, so the loop does not
    // run and the call answers Failed.
    ResultCode result = selected > 0 ? kOk : Failed;
    std::int32_t inserted = 0;
    // Going backwards while inserting at one index keeps the source order. Within one image [A, B,
    // C] and position 1, C is copied first, giving [A, C, B, C]; B (i = 1) is now read at 1 + 1 =
    // 2, and A (i = 0) lies before the position and is read at 0.
    for (std::int32_t i = last; i >= first; --i) {
        // Copy the pages that were selected when the call began: copies put
        // in front of a page of the same image move it up.
        std::int32_t current = (source == destination && position <= i) ? i + inserted : i;
        auto* copy = new Page();
        if (!copy) {
            result = OutOfMemory;
            break;
        }
        Page* page = GetPage(*source, current);
        if (!page) {
            delete copy;
            result = Failed;
            break;
        }
        result = DuplicatePage(*page, *copy, &StageCallback, &meter);
        if (result == kOk) result = destination->InsertPage(position, copy);
        if (result != kOk) {
            delete copy;
            break;
        }
        ++inserted;
        // Cancelling here keeps the copies inserted so far, this one included.
        if (!meter.Advance(static_cast<std::uint32_t>(inserted))) {
            result = Cancelled;
            break;
        }
    }
    meter.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
