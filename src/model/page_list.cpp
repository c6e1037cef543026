// Counting, measuring, copying, moving and removing pages.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

// The count travels in the same value as the error codes, so a success here is any page count and
// not just kOk.
ResultCode ImageLibrary::GetPagesCount(ImageHandle handle) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    return ImageAt(index)->PageCount();
}

namespace {

// A page's width or height as its description gave it: the page is not
// decoded for this.
ResultCode PageSize(ImageLibrary& library, ImageHandle handle, std::int32_t pageIndex, bool height) {
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(library, handle, pageIndex, PageRange::One, true, image);
    if (opened != kOk) return opened;
    const Page* page = image->PageAt(pageIndex);
    if (page->format < 0) return Failed;
    return height ? page->Height() : page->Width();
}

}  // namespace

ResultCode ImageLibrary::GetPageWidth(ImageHandle image, std::int32_t page) {
    return PageSize(*this, image, page, false);
}

ResultCode ImageLibrary::GetPageHeight(ImageHandle image, std::int32_t page) {
    return PageSize(*this, image, page, true);
}

// Copies one page, or all of them for a negative sourcePage. The copying runs after the bracket is
// left, and copies already inserted stay when a later one fails or is cancelled.
ResultCode ImageLibrary::CopyPage(ImageHandle sourceHandle, std::int32_t sourcePage, ImageHandle destinationHandle,
                                  std::int32_t position) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t destinationIndex = FindImage(destinationHandle);
    std::int32_t sourceIndex = FindImage(sourceHandle);
    if (destinationIndex < 0 || sourceIndex < 0) return InvalidArgument;
    Image* destination = ImageAt(destinationIndex);
    Image* source = ImageAt(sourceIndex);
    if (sourcePage > source->PageCount() - 1 || position > destination->PageCount()) return InvalidArgument;
    sync.Leave();

    // Resolved once, before the loop: if the end moved along with each insertion, the backward
    // walk would append the copies in reverse.
    if (position < 0) position = destination->PageCount();
    const std::int32_t first = sourcePage < 0 ? 0 : sourcePage;
    const std::int32_t last = sourcePage < 0 ? source->PageCount() - 1 : sourcePage;
    const std::int32_t selected = last - first + 1;

    ProgressMeter& meter = source->meter;
    if (!meter.Start(nullptr, static_cast<std::uint32_t>(selected))) {
        meter.Finish(false);
        return Cancelled;
    }
    // An image without pages gives first 0, last -1 and selected 0, so the loop is skipped and the
    // call ends as Failed.
    ResultCode result = selected > 0 ? kOk : Failed;
    std::int32_t inserted = 0;
    for (std::int32_t i = last; i >= first; --i) {
        // Copy the pages that were selected when the call began: copies put
        // in front of a page of the same image move it up.
        std::int32_t current = (source == destination && position <= i) ? i + inserted : i;
        auto* copy = new Page();
        if (!copy) {
            result = OutOfMemory;
            break;
        }
        // With three pages copied to position 0 of their own image, the page that began at 1 is
        // fetched from index 2 after the first insertion.
        Page* page = GetPage(*source, current);
        if (!page) {
            delete copy;
            result = Failed;
            break;
        }
        result = DuplicatePage(*page, *copy, &StageCallback, &meter);
        // The destination takes over the copy only when InsertPage succeeds; until then it belongs
        // to this loop, which deletes it on failure.
        if (result == kOk) result = destination->InsertPage(position, copy);
        if (result != kOk) {
            delete copy;
            break;
        }
        ++inserted;
        if (!meter.Advance(static_cast<std::uint32_t>(inserted))) {
            result = Cancelled;
            break;
        }
    }
    meter.Finish(!IsFailure(result));
    return result;
}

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
        // The position counts in the list as it was before the move. Moving 0 to 2 in A B C D
        // first gives A B A C D, then dropping index 0 gives B A C D, with A at index 1.
        if (sourcePage < position) {
            if (source->InsertPage(position, page) != kOk) return OutOfMemory;
            source->pages.RemoveAt(sourcePage);
        } else {
            // Moving 3 to 1 in A B C D takes D out first, which leaves the lower indices alone,
            // then inserts it: A D B C.
            source->pages.RemoveAt(sourcePage);
            source->InsertPage(position, page);  // cannot fail: an entry was just freed
        }
        return kOk;
    }

    const std::int32_t first = sourcePage < 0 ? 0 : sourcePage;
    const std::int32_t last = sourcePage < 0 ? source->PageCount() - 1 : sourcePage;
    // Going down from the last page, each removal leaves the indices still to be visited
    // unchanged, and inserting at a fixed position keeps the pages in order.
    for (std::int32_t i = last; i >= first; --i) {
        Page* page = GetPage(*source, i);
        if (!page) return Failed;
        // Inserting before removing means a failed insert leaves the page with the source. Pages
        // moved earlier stay in the destination.
        if (destination->InsertPage(position, page) != kOk) return OutOfMemory;
        source->pages.RemoveAt(i);
    }
    return kOk;
}

ResultCode ImageLibrary::RemovePage(ImageHandle handle, std::int32_t pageIndex) {
    SyncScope sync(*this);
    if (sync.Refused()) return Busy;
    std::int32_t index = FindImage(handle);
    if (index < 0) return InvalidArgument;
    Image* image = ImageAt(index);
    // A negative index passes even for an image without pages, and the call then returns kOk.
    if (pageIndex > image->PageCount() - 1) return InvalidArgument;
    sync.Leave();
    if (pageIndex < 0) {
        image->DestroyAllPages();
    } else {
        // RemoveAt drops only the list entry, which MovePage relies on, so the page itself is
        // deleted here first, while its index still leads to it.
        delete image->PageAt(pageIndex);
        image->pages.RemoveAt(pageIndex);
    }
    return kOk;
}

}  // namespace tvx
