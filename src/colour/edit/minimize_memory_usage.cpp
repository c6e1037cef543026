// TVX_MinimizeMemoryUsage: each selected page takes the smallest pixel
// format that holds its colours. The result is the count of colours in use
// of the last page changed or looked at (0 when none was).
#include "colour/compact/colour_compaction.h"
#include "colour/convert/convert_page.h"
#include "colour/query/colour_count_kernels.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

ResultCode ColoursInUse(const Page& page) {
    return static_cast<ResultCode>(page.header.clrUsed < 256 ? page.header.clrUsed : 256);
}

// Converts the page through the scratch page; the page is left as it was on
// failure.
ResultCode ConvertInPlace(Page& page, Page& scratch, std::int32_t format, ProgressMeter& steps) {
    const ResultCode result = ConvertPage(page, scratch, format, &StageCallback, &steps);
    if (result == kOk) SwapPages(page, scratch);
    return result;
}

// One page under a nested meter of three stages: the count, the move to
// Palette8 (or the compaction of a palette), the move to Mono1. Returns the
// new answer (`answer` when the page stays as it is) or a failure.
ResultCode MinimizePage(Page& page, Page& scratch, ResultCode answer, ProgressFunction progress, void* context) {
    if (page.format == kMono1) return ColoursInUse(page);
    ProgressMeter steps(progress, context);
    if (!steps.Start(nullptr, 3)) {
        steps.Finish(false);
        return Cancelled;
    }
    const ResultCode n = ColourCountKernels[ColourCountIndex(page.format)](page, &StageCallback, &steps);
    if (IsFailure(n)) {
        steps.Finish(false);
        return n;
    }
    if (!steps.Advance(1)) {
        steps.Finish(false);
        return Cancelled;
    }
    ResultCode failure = kOk;
    if (page.format == kPalette8) {
        if (static_cast<std::uint32_t>(n) < page.header.clrUsed)
            failure = CompactPaletteColors(page, true, &StageCallback, &steps);
        if (failure == kOk) answer = ColoursInUse(page);
    } else if ((page.format == kRgb24 && n <= 256) || (page.format == kGray8 && n < 256)) {
        failure = ConvertInPlace(page, scratch, kPalette8, steps);
        if (failure == kOk) answer = ColoursInUse(page);
    }
    if (!steps.Advance(2)) {
        steps.Finish(false);
        return Cancelled;
    }
    // Two colours or fewer fit a Mono1 page whatever the format is now; this
    // step is taken even when the step before failed, and its success wins.
    if (n <= 2) {
        failure = ConvertInPlace(page, scratch, kMono1, steps);
        if (failure == kOk) answer = ColoursInUse(page);
    }
    steps.Finish(failure == kOk);
    return failure != kOk ? failure : answer;
}

}  // namespace

ResultCode ImageLibrary::MinimizeMemoryUsage(ImageHandle handle, std::int32_t pageIndex) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    PageWalk walk;
    walk.allSkipped = 0;  // skipped pages leave the answer at 0
    ScratchPage scratch;
    ResultCode answer = 0;
    return RunPageOperation(
        *this, call, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode result = MinimizePage(page, *scratch, answer, visit.progress, visit.context);
            if (!IsFailure(result)) answer = result;
            return result;
        });
}

}  // namespace tvx
