// TVX_Filter_ColorBalance: an offset per channel (each clamped to
// -255..255), the results clamped to 0..255. Applied even when all three
// are 0.
#include "filters/tone/tone_filter.h"

namespace tvx {

ResultCode ImageLibrary::Filter_ColorBalance(ImageHandle handle, std::int32_t pageIndex, std::int32_t red,
                                             std::int32_t green, std::int32_t blue) {
    ChannelTables tables;
    OffsetTable(tables.red, red);
    OffsetTable(tables.green, green);
    OffsetTable(tables.blue, blue);
    return RunTableFilter(*this, handle, pageIndex, tables, false);
}

}  // namespace tvx
