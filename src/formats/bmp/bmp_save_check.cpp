/*
 * Derives from the page's bit depth alone which pixel format and colour count a page needs before
 * it can be saved as BMP.
 */
#include "formats/bmp/bmp_fields.h"
#include "formats/bmp/bmp_writer.h"

namespace tvx::bmp {

std::int32_t VerifyBmpSave(const TVX_FieldList* fields, std::int32_t* pixelFormat, std::uint32_t* colourCount,
                           std::uint32_t* flags) {
    std::uint32_t bpp = 0;
    if (!FindIntegerField(fields, TVX_TAG_BPP, bpp)) return FmtBadData;
    // Set before the depth is checked, so a refused depth leaves this flag behind while the other
    // two outputs keep their old values.
    if (flags) *flags = TVX_FIX_FLIP_ROWS;  // the file is written bottom-up
    std::int32_t format;
    std::uint32_t colours;
    switch (bpp) {
    case 1:
        format = TVX_MONO1;
        colours = 2;
        break;
    case 8:
        format = TVX_PALETTE8;
        colours = 256;
        break;
    case 24:
        format = TVX_RGB24;
        // 24-bit pixels hold their colours themselves, so no table entries are needed.
        colours = 0;
        break;
    default: return FmtBadData;
    }
    if (pixelFormat) *pixelFormat = format;
    if (colourCount) *colourCount = colours;
    return 0;
}

}  // namespace tvx::bmp
