// TVX_Filter_Contrast: a contrast amount per channel (see ContrastTable;
// amounts beyond -255..255 act as the nearer end). Three amounts of 0 change
// nothing (beyond relabelling Gray8 pages) and report no progress of their
// own.
#include "filters/tone/tone_filter.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Contrast(ImageHandle handle, std::int32_t pageIndex, std::int32_t red,
                                         std::int32_t green, std::int32_t blue) {
    ChannelTables tables;
    ContrastTable(tables.red, red);
    ContrastTable(tables.green, green);
    ContrastTable(tables.blue, blue);
    return RunTableFilter(*this, handle, pageIndex, tables, red == 0 && green == 0 && blue == 0);
}

}  // namespace tvx
