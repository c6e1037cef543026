#include "colour/convert/convert_page.h"

#include "colour/convert/convert_kernels.h"

namespace tvx {

ResultCode ConvertPage(const Page& source, Page& destination, std::int32_t target, ProgressFunction progress,
                       void* meter) {
    // Callers pass pages with pixels and a target 0 to 3; anything else must
    // not index outside the table.
    if (source.format < kMono1 || source.format > kRgb24 || target < kMono1 || target > kRgb24) return Failed;
    return ConversionKernels[ConversionIndex(source.format, target)](source, destination, progress, meter);
}

}  // namespace tvx
