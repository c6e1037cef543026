#include "geometry/destination_page.h"

namespace tvx {

ResultCode PrepareDestination(const Page& source, Page& destination, std::int32_t width, std::int32_t height) {
    ResultCode result = CopyPageAttributes(destination, source);
    if (result == kOk) {
        destination.header.width = width;
        destination.header.height = height;
        result = AllocatePixels(destination);
    }
    if (result != kOk) ClearPage(destination);
    return result;
}

}  // namespace tvx
