// The frame of the five tone filters: one page or every page (a negative
// index), in ascending order, one progress stage each. A page that cannot be
// had or holds no pixels fails the call and stops it; a page with an open
// device context is skipped and counts as done (also when it is the only
// one). A Gray8 page is relabelled Palette8 first (same pixels, and its grey
// ramp becomes an ordinary colour table), also when the filter then has
// nothing to do, and stays Palette8.
#pragma once

#include "filters/tone/tone_kernels.h"
#include "model/page_operation.h"

namespace tvx {

// `work` (Page&, PageVisit&) -> ResultCode runs on each page after the
// relabelling. argumentsValid false refuses the call with InvalidArgument
// before any page changes.
template <typename Work>
ResultCode RunToneFilter(ImageLibrary& library, ImageHandle handle, std::int32_t pageIndex, bool argumentsValid,
                         Work&& work) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, argumentsValid};
    PageWalk walk;
    walk.allSkipped = kOk;
    return RunPageOperation(library, call, walk, [&work](Page& page, PageVisit& visit) -> ResultCode {
        if (page.format == kGray8) page.format = kPalette8;
        return work(page, visit);
    });
}

// The tables through the kernel of the page's format.
inline ResultCode ApplyTones(Page& page, const ChannelTables& tables, ProgressFunction progress, void* context) {
    return ToneKernels[ToneIndex(page.format)](page, tables, progress, context);
}

// A filter whose tables do not depend on the page: built once per call.
inline ResultCode RunTableFilter(ImageLibrary& library, ImageHandle handle, std::int32_t pageIndex,
                                 const ChannelTables& tables, bool nothingToDo) {
    return RunToneFilter(library, handle, pageIndex, true, [&](Page& page, PageVisit& visit) {
        return nothingToDo ? kOk : ApplyTones(page, tables, visit.progress, visit.context);
    });
}

}  // namespace tvx
