// Tone kernels of Rgb24 pages: the pixels themselves.
#include "filters/tone/tone_kernels.h"

namespace tvx {

ResultCode ApplyTonesRgb24(Page& page, const ChannelTables& tables, ProgressFunction progress, void* context) {
    return ApplyChannelTables(PixelRowsOf(page), tables, progress, context);
}

ResultCode ScanRangesRgb24(Page& page, ColourRanges& ranges, ProgressFunction progress, void* context) {
    return ScanChannelRanges(PixelRowsOf(page), ranges, progress, context);
}

}  // namespace tvx
