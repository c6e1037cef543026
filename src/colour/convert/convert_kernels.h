// The 4 x 4 table of pixel format conversions, indexed by source format x 4 +
// target format. The diagonal holds DuplicatePage.
//
// Every kernel takes (source, destination, stage callback, meter), leaves the
// source unchanged and builds a complete destination page: the source's
// attributes, then the target's format, colour table and zero-filled pixels.
// A start call refused by the host, or a failed allocation, clears the
// destination. The kernels that must fit the source's colours into fewer
// fail with InvalidArgument before the destination is touched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

using ConversionKernelTable = KernelTable<ResultCode(const Page&, Page&, ProgressFunction, void*), 16>;
constexpr std::size_t ConversionIndex(std::int32_t source, std::int32_t target) {
    return static_cast<std::size_t>(source * 4 + target);
}
extern ConversionKernelTable ConversionKernels;

void FillConversionKernels();

// The kernels, one file each (convert_<source>_to_<target>.cpp).
ResultCode ConvertMono1ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertMono1ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertMono1ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertGray8ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertGray8ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertGray8ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertPalette8ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertPalette8ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertPalette8ToRgb24(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertRgb24ToMono1(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertRgb24ToGray8(const Page& source, Page& destination, ProgressFunction progress, void* meter);
ResultCode ConvertRgb24ToPalette8(const Page& source, Page& destination, ProgressFunction progress, void* meter);

}  // namespace tvx
