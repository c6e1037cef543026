/*
 * Turns the two edge rectangles into extents and compares them. Equal sizes go to Draw, which
 * copies without scaling; others are stretched from the page's rows while its header briefly reads
 * as top-down.
 */
#ifdef _WIN32
// TVX_StretchDraw: a part of a page drawn into a rectangle of another size.
#include "platform/platform.h"
#include "windows/bitmap_info.h"
#include "model/page_operation.h"
#include "windows/page_access.h"
#include "windows/page_drawing.h"

namespace tvx {

namespace {

// Subtracts as unsigned, so that far apart edges wrap where a signed subtraction would overflow.
// Edges 30 and 10 give -20.
std::int32_t Extent(std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

}  // namespace

ResultCode ImageLibrary::StretchDraw(ImageHandle handle, std::int32_t pageIndex, void* dc, const EdgeRect& target,
                                     const EdgeRect& source) {
    const std::int32_t width = Extent(target.left, target.right);
    const std::int32_t height = Extent(target.top, target.bottom);
    const std::int32_t sourceWidth = Extent(source.left, source.right);
    const std::int32_t sourceHeight = Extent(source.top, source.bottom);
    if (width == sourceWidth && height == sourceHeight)
        return Draw(handle, pageIndex, dc, target.left, target.top, width, height, source.left, source.top);

    Page* page = nullptr;
    const ResultCode opened = OpenWindowsPage(*this, handle, pageIndex, page);
    if (opened != kOk) return opened;
    if (!page) return InvalidArgument;
    // Checked before the stretch mode is touched, so that this early return has nothing to put
    // back.
    if (!HoldsPixels(*page)) return Failed;
    // Whole pixels, no blending: the host's mode is put back afterwards.
    const std::int32_t previous = platform::SetStretchMode(dc, platform::kStretchColourOnColour);
    {
        const std::int32_t pageHeight = page->Height();
        TopDownBitmapInfo info(*page);
        // The source y is counted from the bottom row: a source bottom of 30 on a page 100 rows
        // high gives 70.
        platform::StretchDibToDevice(dc, target.left, target.top, width, height, source.left,
                                     Extent(source.bottom, pageHeight), sourceWidth, sourceHeight, page->bits, info.Info());
    }
    // A previous mode of 0 is taken as none to restore.
    if (previous) platform::SetStretchMode(dc, previous);
    return kOk;
}

}  // namespace tvx
#endif
