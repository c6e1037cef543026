// TVX_Filter_Brightness: one offset added to every channel, clamped to
// -255..255; the results are clamped to 0..255. 0 changes nothing (beyond
// relabelling Gray8 pages) and reports no progress of its own.
#include "filters/tone/tone_filter.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Brightness(ImageHandle handle, std::int32_t pageIndex, std::int32_t offset) {
    ChannelTables tables;
    OffsetTable(tables.red, offset);
    OffsetTable(tables.green, offset);
    OffsetTable(tables.blue, offset);
    return RunTableFilter(*this, handle, pageIndex, tables, offset == 0);
}

}  // namespace tvx
