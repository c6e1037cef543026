// TVX_Filter_GammaCorrection: a gamma per channel (see GammaTable). A gamma
// that is not above 0 (NaN included) defines no table: the call is refused
// with InvalidArgument before any page changes. Three gammas of 1 are
// applied like any others.
#include "filters/tone/tone_filter.h"

namespace tvx {

ResultCode ImageLibrary::Filter_GammaCorrection(ImageHandle handle, std::int32_t pageIndex, double red, double green,
                                                double blue) {
    // Written so that NaN fails too.
    const bool valid = red > 0.0 && green > 0.0 && blue > 0.0;
    ChannelTables tables;
    if (valid) {
        GammaTable(tables.red, red);
        GammaTable(tables.green, green);
        GammaTable(tables.blue, blue);
    }
    return RunToneFilter(*this, handle, pageIndex, valid, [&](Page& page, PageVisit& visit) {
        return ApplyTones(page, tables, visit.progress, visit.context);
    });
}

}  // namespace tvx
