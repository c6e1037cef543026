// The frame every page operation runs on, and the way to add an export.
//
//   1. EnterSync (refused: Busy, no leave call), FindImage (InvalidArgument),
//      the page index against the call's PageRange and the call's own
//      argument checks (InvalidArgument), LeaveSync.
//   2. `prepare` (): work that needs no page yet, such as a scratch page;
//      a failure ends the call with no progress reported.
//   3. Start the image's meter with stagesPerPage stages for each selected
//      page (a refusal: Finish (false), Cancelled).
//   4. Each selected page in the walk order: fetched with GetPage (which
//      decodes a pending page), checked against the walk's rules for a page
//      that cannot be had, one without pixels and one with an open device
//      context, handed to `operation` (Page&, PageVisit&), then Advance.
//   5. Finish (true unless the result is a failure) and return the result.
//
// An export's method is its own checks plus its kernel call over this frame:
//
//   ResultCode ImageLibrary::Flip(ImageHandle handle, std::int32_t page, std::int32_t kind) {
//       const PageCall call{handle, page, PageRange::OneOrAll, kind == kFlipMirror || kind == kFlipUpsideDown};
//       return RunPageOperation(*this, call, PageWalk{}, [kind](Page& p, PageVisit& visit) {
//           return FlipKernels[FlipIndex(p.format, kind)](p, visit.progress, visit.context);
//       });
//   }
//
//   - Checks that come before the sync call go before RunPageOperation
//     (TVX_GetPaletteItem's index); checks of arguments that the bracket
//     covers go in PageCall::argumentsValid; checks that need the page go in
//     the operation (TVX_SetPixel's coordinates).
//   - PageWalk says the order (Crop walks last to first), the stages each
//     page reports, whether the call reports progress at all, and what
//     happens to a page in trouble; AttributeWalk() is the walk of calls
//     that read or set what a page carries.
//   - Work that cannot be done in place goes into a ScratchPage made in
//     `prepare` and swapped in on success (Rotate, Crop).
//   - Calls that do not walk pages open with OpenPageCall or OpenImageCall.
//
// Then declare the method in its section of frame/image_library.h, forward
// to it from the export in src/exports/<family>_exports.cpp, list the export
// with its documentation block in include/tvx.h and its line in
// src/exports/tvx_core.def, and register its calls in the refused-handles
// table of the tests (tests/support/handle_calls.h).
#pragma once

#include <cstdint>

#include "frame/image_library.h"
#include "model/image.h"

namespace tvx {

enum class PageRange {
    One,       // the page index must be 0 to count - 1
    OneOrAll,  // a negative index selects every page
    Position,  // an insert position: 0 to count; a negative index means the end
};

// The opening of a call on an image: returns kOk with the image, or Busy
// (the host refused; no leave call), or InvalidArgument (unknown handle, page
// index outside the range, or argumentsValid false). The bracket is left on
// return.
ResultCode OpenPageCall(ImageLibrary& library, ImageHandle handle, std::int32_t page, PageRange range,
                        bool argumentsValid, Image*& image);
// The same for calls on a whole image that take no page index.
ResultCode OpenImageCall(ImageLibrary& library, ImageHandle handle, bool argumentsValid, Image*& image);

// One of the pages a call on several images names: its image's handle, its
// index and the index's range.
struct PageTarget {
    ImageHandle handle;
    std::int32_t page;
    PageRange range = PageRange::One;
};
// The opening of a call on several images (a destination and a source): all
// handles are looked up in one bracket, images[i] receiving the image of
// targets[i]. Busy, or InvalidArgument when any handle is unknown, any index
// lies outside its range or argumentsValid is false; kOk otherwise.
ResultCode OpenPageCalls(ImageLibrary& library, const PageTarget* targets, std::int32_t count, bool argumentsValid,
                         Image** images);

// The pages a call selects: first to last, empty when the image has none.
struct SelectedPages {
    std::int32_t first;
    std::int32_t last;
};
inline SelectedPages Select(const Image& image, std::int32_t page) {
    return page < 0 ? SelectedPages{0, image.PageCount() - 1} : SelectedPages{page, page};
}

enum class WalkOrder { FirstToLast, LastToFirst };

// What the walk does with a page that is in trouble.
enum class PageTrouble {
    Stop,      // the walk ends with the trouble's code (see PageWalk)
    Continue,  // the trouble's code is kept as the call's result; the walk goes on
    Skip,      // the page is left alone; the result is not touched
    Pass,      // the page goes to the operation like any other
};

// How a call walks the pages it selected.
struct PageWalk {
    WalkOrder order = WalkOrder::FirstToLast;
    // Meter stages each page's work reports; the meter is started for
    // stagesPerPage x selected pages and advanced by stagesPerPage per page.
    std::uint32_t stagesPerPage = 1;
    // False: the call reports no progress at all (no Start, no Finish).
    bool progress = true;
    // A page that GetPage cannot provide (its code: Failed). Pass is Stop.
    PageTrouble missing = PageTrouble::Stop;
    // A page without pixels (its code: Failed).
    PageTrouble noPixels = PageTrouble::Stop;
    // A page with an open device context (its code: PageInUse).
    PageTrouble inUse = PageTrouble::Skip;
    // The result when pages were selected but none reached the operation.
    ResultCode allSkipped = Failed;
    // The result of an empty selection (a range over an image without pages).
    ResultCode noneSelected = Failed;
};

// The walk of calls that read or set what a page carries (resolution, text
// fields, colour table entries): no progress, and every page that can be had
// goes to the operation, with or without pixels or a device context. Over an
// image without pages such a call has nothing to do and answers 0.
inline PageWalk AttributeWalk() {
    PageWalk walk;
    walk.progress = false;
    walk.noPixels = PageTrouble::Pass;
    walk.inUse = PageTrouble::Pass;
    walk.noneSelected = kOk;
    return walk;
}

// What the operation gets with each page.
struct PageVisit {
    Image& image;
    std::int32_t index;  // the page's index in the image
    // The progress function and context to hand to kernels: the image's
    // StageCallback and meter, or none when the walk reports no progress.
    ProgressFunction progress;
    void* context;
    // Set by the operation to end the walk after this page with its result.
    bool endWalk = false;
    // The page was still in the image's file: fetching it for this visit
    // decoded it.
    bool decoded = false;
};

// A page holds pixels that kernels can work on.
inline bool HoldsPixels(const Page& page) { return page.HasPixels() && page.format <= kRgb24 && page.bits; }

// Steps 3 to 5 on an image already found. `operation` (Page&, PageVisit&)
// returns the page's result: a failure ends the walk with it.
template <typename Operation>
ResultCode WalkPages(Image& image, std::int32_t pageIndex, const PageWalk& walk, Operation&& operation) {
    const std::int32_t count = image.PageCount();
    const std::int32_t selected = pageIndex < 0 ? count : 1;
    ProgressMeter& meter = image.meter;
    if (walk.progress && !meter.Start(nullptr, static_cast<std::uint32_t>(selected) * walk.stagesPerPage)) {
        meter.Finish(false);
        return Cancelled;
    }
    ResultCode result = selected > 0 ? walk.allSkipped : walk.noneSelected;
    ResultCode deferred = kOk;  // a Continue trouble, returned at the end
    std::int32_t index = pageIndex < 0 ? (walk.order == WalkOrder::FirstToLast ? 0 : count - 1) : pageIndex;
    auto trouble = [&](PageTrouble rule, ResultCode code, bool& stop) {
        if (rule == PageTrouble::Stop) {
            result = code;
            stop = true;
        } else if (rule == PageTrouble::Continue) {
            deferred = code;
        }
    };
    for (std::int32_t done = 0; done < selected; ++done) {
        if (index < 0 || index >= image.PageCount()) break;  // pages dropped while walking
        const std::int32_t before = image.PageCount();
        const bool pending = image.PageAt(index)->sourceIndex >= 0;
        Page* page = GetPage(image, index);
        // A page that fails to decode leaves the list: the next page of a
        // first-to-last walk then has the same index.
        const bool dropped = !page && image.PageCount() < before;
        const std::int32_t next =
            walk.order == WalkOrder::LastToFirst || pageIndex >= 0 ? index - 1 : (dropped ? index : index + 1);
        bool stop = false;
        if (!page) {
            trouble(walk.missing == PageTrouble::Pass ? PageTrouble::Stop : walk.missing, Failed, stop);
        } else if (page->InUse() && walk.inUse != PageTrouble::Pass) {
            trouble(walk.inUse, PageInUse, stop);
        } else if (!HoldsPixels(*page) && walk.noPixels != PageTrouble::Pass) {
            trouble(walk.noPixels, Failed, stop);
        } else {
            PageVisit visit{image, index, walk.progress ? &StageCallback : nullptr,
                            walk.progress ? static_cast<void*>(&meter) : nullptr};
            visit.decoded = pending;
            result = operation(*page, visit);
            if (IsFailure(result) || visit.endWalk) stop = true;
        }
        if (stop) break;
        if (walk.progress && !meter.Advance(static_cast<std::uint32_t>(done + 1) * walk.stagesPerPage)) {
            result = Cancelled;
            break;
        }
        index = next;
    }
    if (deferred != kOk && !IsFailure(result)) result = deferred;
    if (walk.progress) meter.Finish(!IsFailure(result));
    return result;
}

// The whole frame: the opening, `prepare` () -> ResultCode after the bracket,
// then the walk. `call.page` is checked against `range`; checks of the call's
// own arguments that belong inside the bracket come in `argumentsValid`.
struct PageCall {
    ImageHandle handle;
    std::int32_t page;
    PageRange range = PageRange::OneOrAll;
    bool argumentsValid = true;
};

template <typename Prepare, typename Operation>
ResultCode RunPageOperation(ImageLibrary& library, const PageCall& call, const PageWalk& walk, Prepare&& prepare,
                            Operation&& operation) {
    Image* image = nullptr;
    ResultCode opened = OpenPageCall(library, call.handle, call.page, call.range, call.argumentsValid, image);
    if (opened != kOk) return opened;
    opened = prepare();
    if (opened != kOk) return opened;
    return WalkPages(*image, call.page, walk, static_cast<Operation&&>(operation));
}

template <typename Operation>
ResultCode RunPageOperation(ImageLibrary& library, const PageCall& call, const PageWalk& walk,
                            Operation&& operation) {
    return RunPageOperation(library, call, walk, [] { return kOk; }, static_cast<Operation&&>(operation));
}

// A scratch page owned by one call: operations that cannot work in place
// build each page's result in it and swap it in on success.
class ScratchPage {
public:
    ScratchPage() = default;
    ~ScratchPage() { delete page_; }
    ScratchPage(const ScratchPage&) = delete;
    ScratchPage& operator=(const ScratchPage&) = delete;
    // For `prepare`: OutOfMemory when the record cannot be had.
    ResultCode Create() {
        if (!page_) page_ = new Page();
        return page_ ? kOk : OutOfMemory;
    }
    Page& operator*() const { return *page_; }
    Page* operator->() const { return page_; }

private:
    Page* page_ = nullptr;
};

}  // namespace tvx
