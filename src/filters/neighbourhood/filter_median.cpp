// TVX_Filter_Median: the order-statistic filter with threshold 0.
#include "frame/image_library.h"

namespace tvx {

ResultCode ImageLibrary::Filter_Median(ImageHandle handle, std::int32_t page, std::int32_t radius) {
    return Filter_DustScratch(handle, page, radius, 0);
}

}  // namespace tvx
