// TVX_SplitColorChannels: for each selected page, one new page per channel
// (red, green, blue) appended to that channel's target image. A target that
// is not an image of the library is left out; at least one must be one.
#include "colour/edit/colour_edit_kernels.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// The new pages of one source page: owned until they are appended.
struct ChannelPages {
    Page* pages[3] = {};
    ~ChannelPages() {
        for (Page* page : pages) delete page;
    }
};

// Appends every made page to its target, or none: a list that cannot grow
// takes back the pages appended before it.
ResultCode AppendAll(ChannelPages& made, Image* const* targets) {
    for (int k = 0; k < 3; ++k) {
        if (!made.pages[k]) continue;
        if (targets[k]->pages.Append(made.pages[k]) == kOk) continue;
        for (int j = k - 1; j >= 0; --j)
            if (made.pages[j]) targets[j]->pages.RemoveAt(targets[j]->PageCount() - 1);
        return OutOfMemory;
    }
    for (Page*& page : made.pages) page = nullptr;
    return kOk;
}

}  // namespace

ResultCode ImageLibrary::SplitColorChannels(ImageHandle handle, std::int32_t pageIndex, ImageHandle red,
                                            ImageHandle green, ImageHandle blue) {
    Image* image = nullptr;
    Image* targets[3] = {};
    {
        // The targets are looked up in the same bracket as the source.
        SyncScope sync(*this);
        if (sync.Refused()) return Busy;
        const std::int32_t index = FindImage(handle);
        if (index < 0) return InvalidArgument;
        image = ImageAt(index);
        if (pageIndex >= image->PageCount()) return InvalidArgument;
        const ImageHandle handles[3] = {red, green, blue};
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t found = FindImage(handles[k]);
            targets[k] = found >= 0 ? ImageAt(found) : nullptr;
            any = any || targets[k];
        }
        if (!any) return InvalidArgument;
    }
    // The walk visits the pages the image had at the start, so pages
    // appended to the image itself as a target are not split again.
    return WalkPages(*image, pageIndex, PageWalk{}, [&](Page& page, PageVisit& visit) {
        ChannelPages made;
        for (int k = 0; k < 3; ++k) {
            if (!targets[k]) continue;
            made.pages[k] = new Page();
            if (!made.pages[k]) return OutOfMemory;
        }
        const ResultCode split =
            SplitKernels[SplitIndex(page.format)](page, made.pages, visit.progress, visit.context);
        if (split != kOk) return split;
        return AppendAll(made, targets);
    });
}

}  // namespace tvx
