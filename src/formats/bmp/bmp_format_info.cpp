#include "formats/bmp/bmp_format_info.h"

namespace tvx::bmp {

const TVX_FormatInfo& BmpFormatInfo() {
    static const TVX_FormatInfo info = {
        sizeof(TVX_FormatInfo),
        TVX_FORMAT_BMP,
        "BMP Files",
        "*.bmp",
        0,
        2,
        -1,
        "BM",
        0x30u | 0x03u,  // TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE, and bits 0x01 and 0x02
    };
    return info;
}

}  // namespace tvx::bmp
