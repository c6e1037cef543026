/*
 * Opens calls on one image, with or without a page index, or on several at once. Each opening
 * enters a SyncScope, finds the images by handle, then judges the page indices and the caller's
 * verdict on its own arguments. The single-image forms share Open and differ only in the predicate
 * they pass it. Image pointers are handed out only when these checks have passed.
 */
#include "model/page_operation.h"

namespace tvx {

namespace {

// pageValid (count) says whether the call's page index suits an image of
// `count` pages.
bool PageInRange(std::int32_t page, PageRange range, std::int32_t count) {
    // For an image without pages, One refuses every index, OneOrAll takes only negative ones, and
    // Position takes those and 0.
    switch (range) {
    case PageRange::One: return page >= 0 && page < count;
    case PageRange::OneOrAll: return page < count;
    case PageRange::Position: return page <= count;
    }
    return false;
}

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
        [page, range](std::int32_t count) { return PageInRange(page, range, count); },
        argumentsValid, image);
}

// The predicate ignores the page count, so an image without pages opens too.
ResultCode OpenImageCall(ImageLibrary& library, ImageHandle handle, bool argumentsValid, Image*& image) {
    return Open(
        library, handle, [](std::int32_t) { return true; }, argumentsValid, image);
}

ResultCode OpenPageCalls(ImageLibrary& library, const PageTarget* targets, std::int32_t count, bool argumentsValid,
                         Image** images) {
    for (std::int32_t i = 0; i < count; ++i) images[i] = nullptr;
    SyncScope sync(library);
    if (sync.Refused()) return Busy;
    Image* found[8] = {};  // the most images one call names
    if (count < 0 || count > 8) return InvalidArgument;
    bool valid = argumentsValid;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t index = library.FindImage(targets[i].handle);
        if (index < 0) return InvalidArgument;
        found[i] = library.ImageAt(index);
    }
    for (std::int32_t i = 0; i < count; ++i)
        valid = valid && PageInRange(targets[i].page, targets[i].range, found[i]->PageCount());
    if (!valid) return InvalidArgument;
    // Images are gathered in found and copied out last, so a bad later target does not leave the
    // earlier ones filled in.
    for (std::int32_t i = 0; i < count; ++i) images[i] = found[i];
    return kOk;
}

}  // namespace tvx
