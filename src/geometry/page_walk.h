// The page walk of the geometry calls: one page or every page, a progress
// stage per page, pages with an open device context left alone.
#pragma once

#include <cstdint>

#include "model/image.h"

namespace tvx {

enum class WalkOrder { FirstToLast, LastToFirst };

// Runs `operation` (Page&) -> ResultCode on the selected page (pageIndex >= 0)
// or on every page (pageIndex < 0), with the image's meter started for one
// stage per page. A page that cannot be had, or that holds no pixels, ends
// the walk with Failed; a failing operation ends it with its result; a host
// refusal between pages ends it with Cancelled. The result is that of the
// last operation run, or Failed when none ran.
template <typename Operation>
ResultCode WalkPages(Image& image, std::int32_t pageIndex, WalkOrder order, Operation&& operation) {
    const std::int32_t selected = pageIndex < 0 ? image.PageCount() : 1;
    ProgressMeter& meter = image.meter;
    if (!meter.Start(nullptr, static_cast<std::uint32_t>(selected))) {
        meter.Finish(false);
        return Cancelled;
    }
    ResultCode result = Failed;
    for (std::int32_t done = 0; done < selected; ++done) {
        std::int32_t index = pageIndex;
        if (pageIndex < 0) index = order == WalkOrder::FirstToLast ? done : selected - 1 - done;
        Page* page = GetPage(image, index);
        if (!page) {
            result = Failed;
            break;
        }
        if (!page->InUse()) {
            if (!page->HasPixels() || page->format > kRgb24 || !page->bits) {
                result = Failed;
                break;
            }
            result = operation(*page);
            if (IsFailure(result)) break;
        }
        if (!meter.Advance(static_cast<std::uint32_t>(done + 1))) {
            result = Cancelled;
            break;
        }
    }
    meter.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
