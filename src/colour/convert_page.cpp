/*
 * Dispatches a conversion through one flat table of four targets per source format; a target
 * outside 0 to 3 would select another source's row.
 */
#include "colour/convert_page.h"

#include "colour/conversion_kernels.h"

namespace tvx {

ResultCode ConvertPage(const Page& source, Page& destination, std::int32_t target, ProgressFunction progress,
                       void* meter) {
    return ConversionKernels[static_cast<std::size_t>(source.format * 4 + target)](source, destination, progress,
                                                                                   meter);
}

}  // namespace tvx
