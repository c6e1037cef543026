// TVX_Filter_Despeckle: the order-statistic filter of radius 1 with
// threshold 32.
#include "frame/image_library.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Despeckle(ImageHandle handle, std::int32_t page) {
    return Filter_DustScratch(handle, page, 1, 32);
}

}  // namespace tvx
