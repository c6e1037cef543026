// TVX_Filter_AutoContrast: stretches each channel's own range of values to
// 0..255. Palette pages first lose the entries no pixel uses and merge
// repeated ones (ordered by grey level), so that only colours that occur
// count. A page whose three minima are 0 while any one maximum is 255 is
// left as it is.
#include "colour/compact/colour_compaction.h"
#include "filters/tone/tone_filter.h"

namespace tvx {

namespace {

// A channel's ramp from its range; a constant channel (or one with no
// values) keeps the identity, since the ramp defines no entries for it.
void StretchTable(std::uint8_t* table, const ChannelRange& range) {
    IdentityTable(table);
    LinearRamp(table, range.min, range.max, 0, 255);
}

bool AlreadyFull(const ColourRanges& r) {
    return r.red.min == 0 && r.green.min == 0 && r.blue.min == 0 &&
           (r.red.max == 255 || r.green.max == 255 || r.blue.max == 255);
}

// The page's work as stages of a nested meter within the page's stage:
// compaction (palette pages only), the scan, the application.
ResultCode StretchPage(Page& page, ProgressFunction progress, void* context) {
    const bool palette = page.format != kRgb24;
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, palette ? 3 : 2)) {
        steps.Finish(false);
        return Cancelled;
    }
    std::uint32_t done = 0;
    ResultCode result = kOk;
    if (palette) {
        result = page.format == kMono1 ? CompactMono1Colors(page, &StageCallback, &steps)
                                       : CompactPaletteColors(page, false, &StageCallback, &steps);
        if (result == kOk && !steps.Advance(++done)) result = Cancelled;
    }
    ColourRanges ranges;
    if (result == kOk)
        result = ChannelRangeKernels[ChannelRangeIndex(page.format)](page, ranges, &StageCallback, &steps);
    if (result == kOk && !steps.Advance(++done)) result = Cancelled;
    if (result == kOk && !AlreadyFull(ranges)) {
        ChannelTables tables;
        StretchTable(tables.red, ranges.red);
        StretchTable(tables.green, ranges.green);
        StretchTable(tables.blue, ranges.blue);
        result = ApplyTones(page, tables, &StageCallback, &steps);
    }
    steps.Finish(result == kOk);
    return result;
}

}  // namespace

ResultCode ImageLibrary::Filter_AutoContrast(ImageHandle handle, std::int32_t pageIndex) {
    return RunToneFilter(*this, handle, pageIndex, true,
                         [](Page& page, PageVisit& visit) { return StretchPage(page, visit.progress, visit.context); });
}

}  // namespace tvx
