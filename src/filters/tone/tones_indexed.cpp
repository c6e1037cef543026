// Tone kernels of Mono1 and Palette8 pages: the colour-table entries in use;
// the pixels keep their indices.
#include "filters/tone/tone_kernels.h"

namespace tvx {

ResultCode ApplyTonesIndexed(Page& page, const ChannelTables& tables, ProgressFunction progress, void* context) {
    return ApplyChannelTables(ColourTableRowsOf(page), tables, progress, context);
}

ResultCode ScanRangesIndexed(Page& page, ColourRanges& ranges, ProgressFunction progress, void* context) {
    return ScanChannelRanges(ColourTableRowsOf(page), ranges, progress, context);
}

}  // namespace tvx
