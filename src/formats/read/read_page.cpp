// TVX_ReadPage: decodes pages of an image read on demand before their first use.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::ReadPage(ImageHandle handle, std::int32_t page) {
    std::int32_t decoded = 0;
    // Fetching a page decodes it; one that fails to decode leaves the image
    // and ends the call with Failed.
    const ResultCode result = RunPageOperation(*this, PageCall{handle, page, PageRange::OneOrAll}, AttributeWalk(),
                                               [&decoded](Page&, PageVisit& visit) {
                                                   if (visit.decoded) ++decoded;
                                                   return kOk;
                                               });
    return IsFailure(result) ? result : decoded;
}

}  // namespace tvx
