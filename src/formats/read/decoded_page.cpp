/*
 * Builds a page without pixels from a plug-in's description and, once the plug-in has written its
 * pixels, applies the corrections its flags ask for. The caller allocates and decodes between the
 * two steps, as the flips work on pixels already in place.
 */
#include "formats/read/decoded_page.h"

#include "frame/progress_meter.h"
#include "geometry/geometry_kernels.h"
#include "model/page.h"

namespace tvx {

Page* NewPageFromInfo(const PageInfo& info, ResultCode* failure) {
    // The comparison is unsigned, so a format of -1 is refused here too.
    if (info.pixelFormat > static_cast<std::uint32_t>(kRgb24)) {
        *failure = PixelFormatUnsupported;
        return nullptr;
    }
    Page* page = new Page;
    if (!page) {
        *failure = OutOfMemory;
        return nullptr;
    }
    page->SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                   static_cast<std::int32_t>(info.height));
    *failure = kOk;
    return page;
}

namespace {

void FlipDecodedPage(Page& page, std::int32_t kind) {
    // The flip kernels need a meter to report to; this one has no host callback set.
    ProgressMeter quiet;
    quiet.Start(nullptr, 1);
    FlipKernels[FlipIndex(page.format, kind)](page, &StageCallback, &quiet);
    quiet.Finish(true);
}

}  // namespace

void FixDecodedPage(Page& page, std::uint32_t flags) {
    // The colour table has 256 entries whatever a plug-in claims to have written.
    if (page.header.clrUsed > 256) page.header.clrUsed = 256;
    ReorderChannels(page, static_cast<std::int32_t>(flags & kChannelOrderMask));
    if (!page.HasPixels()) return;
    if (flags & kFlipRows) FlipDecodedPage(page, kFlipUpsideDown);
    if (flags & kMirrorRows) FlipDecodedPage(page, kFlipMirror);
}

}  // namespace tvx
