// Split of a Mono1, Gray8 or Palette8 page: each target is an exact copy of
// the page whose colour-table entries in use keep one channel (the other two
// become 0); a Gray8 copy becomes a Palette8 page. The pixels are copied as
// they are. The three targets are three stages of a nested meter.
#include "colour/edit/colour_edit_kernels.h"

namespace tvx {

ResultCode SplitIndexed(const Page& source, Page* const* targets, ProgressFunction progress, void* context) {
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 3)) {
        steps.Finish(false);
        return Cancelled;
    }
    for (int k = 0; k < 3; ++k) {
        if (Page* target = targets[k]) {
            const ResultCode copied = DuplicatePage(source, *target, &StageCallback, &steps);
            if (copied != kOk) {
                steps.Finish(false);
                return copied;
            }
            if (target->format == kGray8) target->format = kPalette8;
            const std::uint32_t used = target->header.clrUsed < 256 ? target->header.clrUsed : 256;
            for (std::uint32_t i = 0; i < used; ++i) {
                ColourEntry& e = target->colours[i];
                if (k != 0) e.red = 0;
                if (k != 1) e.green = 0;
                if (k != 2) e.blue = 0;
            }
        }
        if (!steps.Advance(static_cast<std::uint32_t>(k) + 1)) {
            steps.Finish(false);
            return Cancelled;
        }
    }
    steps.Finish(true);
    return kOk;
}

}  // namespace tvx
