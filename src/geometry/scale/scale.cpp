// TVX_Scale: resizes one page or every page by nearest pixel (method 0) or
// linear filtering (method 1).
#include "geometry/scale/scale_kernels.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::Scale(ImageHandle handle, std::int32_t pageIndex, std::int32_t width, std::int32_t height,
                               std::int32_t method) {
    // Sizes below 1 are refused with the other arguments, before any page,
    // scratch page or progress: a height of 0 would leave nothing to scale
    // to, and the filter's reach would come from a division by zero.
    const bool valid =
        static_cast<std::uint32_t>(method) <= static_cast<std::uint32_t>(kScaleLinear) && width >= 1 && height >= 1;
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, valid};
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, PageWalk{}, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode scaled = ScaleKernels[ScaleIndex(page.format, method)](page, *scratch, width, height,
                                                                                    visit.progress, visit.context);
            if (scaled == kOk) SwapPages(page, *scratch);
            return scaled;
        });
}

}  // namespace tvx
