/*
 * Fills one page record from another and exchanges the contents of two. DuplicatePage copies the
 * attributes first, then allocates and copies the pixels, asking the progress function between
 * stages. When it fails or is cancelled it clears the destination, so no half-built page is left.
 */
#include <cstring>
#include <utility>

#include "model/page.h"

namespace tvx {

ResultCode CopyPageAttributes(Page& destination, const Page& source) {
    ClearPage(destination);
    destination.format = source.format;
    destination.sourceIndex = source.sourceIndex;
    std::memcpy(&destination.header, &source.header, sizeof destination.header);
    std::memcpy(destination.colours, source.colours, sizeof destination.colours);
    ResultCode result = destination.SetName(source.name);
    if (result == kOk) result = destination.fields.CopyFrom(source.fields);
    return result;
}

ResultCode DuplicatePage(const Page& source, Page& destination, ProgressFunction progress, void* context) {
    if (!progress(1, 1, context)) {
        ClearPage(destination);
        return Cancelled;
    }
    ResultCode result = CopyPageAttributes(destination, source);
    // AllocatePixels is handed only the destination, so the attributes have to be in place before
    // it runs.
    if (result == kOk) result = AllocatePixels(destination);
    if (result != kOk) {
        ClearPage(destination);
        return result;
    }
    if (!progress(2, 0, context)) {
        ClearPage(destination);
        return Cancelled;
    }
    std::memcpy(destination.bits, source.bits, static_cast<std::size_t>(source.imageSize));
    if (!progress(2, 1, context)) {
        ClearPage(destination);
        return Cancelled;
    }
    // The answer is ignored: the copy is complete and can no longer be cancelled.
    progress(3, 1, context);
    return kOk;
}

void SwapPages(Page& a, Page& b) {
    std::swap(a.format, b.format);
    // Only the pixel pointers trade places, so stride and imageSize must go with them.
    std::swap(a.bits, b.bits);
    std::swap(a.stride, b.stride);
    std::swap(a.imageSize, b.imageSize);
    std::swap(a.sourceIndex, b.sourceIndex);
    std::swap(a.name, b.name);
    a.fields.SwapWith(b.fields);
    std::swap(a.header, b.header);
    std::swap(a.colours, b.colours);
}

}  // namespace tvx
