// TVX_ToGrayscale: every selected page becomes Gray8 through the conversion
// table, built in a scratch page and swapped in when it worked.
#include "colour/convert/convert_page.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::ToGrayscale(ImageHandle handle, std::int32_t pageIndex) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll};
    ScratchPage scratch;
    return RunPageOperation(
        *this, call, PageWalk{}, [&] { return scratch.Create(); },
        [&](Page& page, PageVisit& visit) {
            const ResultCode converted = ConvertPage(page, *scratch, kGray8, visit.progress, visit.context);
            if (converted == kOk) SwapPages(page, *scratch);
            return converted;
        });
}

}  // namespace tvx
