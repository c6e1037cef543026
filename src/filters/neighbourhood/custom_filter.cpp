// TVX_CustomFilter (and TVX_StandardFilter through it): every selected page,
// from the last to the first, convolved into a scratch page that replaces
// it only when the whole page was done.
#include "filters/neighbourhood/convolution.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::CustomFilter(ImageHandle handle, std::int32_t pageIndex, std::int32_t size,
                                      const std::int32_t* weights, std::int32_t divisor, std::int32_t bias) {
    // A size of 0 has no weight to read and fails at the first page visited.
    const bool matrixValid = size == 0 || (weights && MatrixSizeFits(size));
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, matrixValid && divisor != 0};
    PageWalk walk;
    walk.order = WalkOrder::LastToFirst;
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, walk, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode result =
                ConvolvePage(page, *scratch, size, weights, divisor, bias, visit.progress, visit.context);
            if (result == kOk) SwapPages(page, *scratch);
            // The old pixels go before the next page is filtered.
            ClearPage(*scratch);
            return result;
        });
}

}  // namespace tvx
