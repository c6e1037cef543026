/*
 * Windows-only entry points that draw pages on device contexts and exchange them with bitmaps and
 * the clipboard. Device contexts, bitmaps and palettes arrive as void pointers and go to Library()
 * unchanged. Only stretched drawing needs work here: its positions and extents are turned into
 * edges first.
 */
#ifdef _WIN32
#include "exports/export.h"

using namespace tvx;

namespace {

// Edges a host's numbers wrap to, as Windows would compute them.
int32_t Edge(int32_t start, int32_t extent) {
    // Adding as unsigned makes overflow wrap, where signed addition would be undefined: 2147483647
    // plus 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(extent));
}

}  // namespace

extern "C" {

TVX_RESULT TVX_CALL TVX_Draw(TVX_IMAGE image, int32_t page, void* dc, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t sourceX, int32_t sourceY) {
    return Library().Draw(image, page, dc, x, y, width, height, sourceX, sourceY);
}

TVX_RESULT TVX_CALL TVX_StretchDraw(TVX_IMAGE image, int32_t page, void* dc, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                    int32_t sourceHeight) {
    // A rectangle at x 10 with width 100 gets the edges 10 and 110. A negative extent is kept and
    // puts the second edge before the first: 100 with -40 gives 60.
    const EdgeRect destination{x, y, Edge(x, width), Edge(y, height)};
    const EdgeRect source{sourceX, sourceY, Edge(sourceX, sourceWidth), Edge(sourceY, sourceHeight)};
    return Library().StretchDraw(image, page, dc, destination, source);
}

TVX_RESULT TVX_CALL TVX_CreateHBITMAPFromPage(TVX_IMAGE image, int32_t page, void* dc) {
    return Library().CreateHBITMAPFromPage(image, page, dc);
}

TVX_RESULT TVX_CALL TVX_InsertPageFromHBITMAP(TVX_IMAGE image, int32_t position, void* bitmap, void* palette) {
    return Library().InsertPageFromHBITMAP(image, position, bitmap, palette);
}

TVX_RESULT TVX_CALL TVX_CreatePageDC(TVX_IMAGE image, int32_t page, void* dc) {
    return Library().CreatePageDC(image, page, dc);
}

// Takes the device context as well as the image and page, so the host must keep it until this
// call.
TVX_RESULT TVX_CALL TVX_ReleasePageDC(TVX_IMAGE image, int32_t page, void* dc) {
    return Library().ReleasePageDC(image, page, dc);
}

TVX_RESULT TVX_CALL TVX_CopyToClipboard(TVX_IMAGE image, int32_t page, int32_t flags) {
    return Library().CopyToClipboard(image, page, flags);
}

TVX_RESULT TVX_CALL TVX_InsertPageFromClipboard(TVX_IMAGE image, int32_t position) {
    return Library().InsertPageFromClipboard(image, position);
}

}  // extern "C"
#endif
