// A kernel that works on another pixel format than its page's: the page is
// converted into a temporary page first, then the kernel of the new format
// runs from it, as two equal steps of a nested meter that reports to the
// caller's progress.
#pragma once

#include <cstdint>

#include "colour/convert/convert_page.h"
#include "model/page.h"

namespace tvx {

// `pass` (converted page, progress, context) -> ResultCode builds the
// destination from the converted page. A failure or a refused step leaves
// the destination empty.
template <typename Pass>
ResultCode ThroughFormat(const Page& source, Page& destination, std::int32_t format, ProgressFunction progress,
                         void* context, Pass&& pass) {
    ProgressMeter steps(progress, context);
    ResultCode result = steps.Start(nullptr, 2) ? kOk : Cancelled;
    Page converted;
    if (result == kOk) result = ConvertPage(source, converted, format, &StageCallback, &steps);
    if (result == kOk && !steps.Advance(1)) result = Cancelled;
    if (result == kOk) result = pass(static_cast<const Page&>(converted), &StageCallback, static_cast<void*>(&steps));
    // A refusal of the pass's last report (the end of its own nested steps)
    // reaches only this meter.
    if (result == kOk && steps.lastResult == 0) result = Cancelled;
    if (result != kOk) ClearPage(destination);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
