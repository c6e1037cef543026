/*
 * C entry points that count, test and change the colours of one page, or split its channels into
 * other images. They forward to Library() and return its result, leaving the checks on handles and
 * codes to it.
 */
#include "exports/export.h"

using namespace tvx;

extern "C" {

TVX_RESULT TVX_CALL TVX_CountColors(TVX_IMAGE image, int32_t page) { return Library().CountColors(image, page); }

TVX_RESULT TVX_CALL TVX_IsImageGrayscale(TVX_IMAGE image, int32_t page) {
    return Library().IsImageGrayscale(image, page);
}

TVX_RESULT TVX_CALL TVX_ToGrayscale(TVX_IMAGE image, int32_t page) { return Library().ToGrayscale(image, page); }

TVX_RESULT TVX_CALL TVX_MinimizeMemoryUsage(TVX_IMAGE image, int32_t page) {
    return Library().MinimizeMemoryUsage(image, page);
}

TVX_RESULT TVX_CALL TVX_SwapColors(TVX_IMAGE image, int32_t page, int32_t code) {
    return Library().SwapColors(image, page, code);
}

TVX_RESULT TVX_CALL TVX_Invert(TVX_IMAGE image, int32_t page) { return Library().Invert(image, page); }

// Both colours go on as WindowsColour values; neither is put into table order as the fill and
// pixel calls do.
TVX_RESULT TVX_CALL TVX_ReplaceColor(TVX_IMAGE image, int32_t page, uint32_t oldColour, uint32_t newColour) {
    return Library().ReplaceColor(image, page, WindowsColour(oldColour), WindowsColour(newColour));
}

// The targets must stay in the order red, green, blue: all the handles share one type, so the
// compiler would not notice a swap.
TVX_RESULT TVX_CALL TVX_SplitColorChannels(TVX_IMAGE image, int32_t page, TVX_IMAGE red, TVX_IMAGE green,
                                           TVX_IMAGE blue) {
    return Library().SplitColorChannels(image, page, red, green, blue);
}

}  // extern "C"
