// Kernel table of scaling: nearest pixel (method 0) and linear filtering
// (method 1), one entry per pixel format and method.
//
//              nearest                        linear
//   Mono1      through Palette8, Mono1 again  through Rgb24, result Rgb24
//   Gray8      8-bit kernel                   8-bit kernel, stays Gray8
//   Palette8   8-bit kernel                   through Rgb24, result Rgb24
//   Rgb24      24-bit kernel                  24-bit kernel
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

constexpr std::int32_t kScaleNearest = 0;
constexpr std::int32_t kScaleLinear = 1;

// (source, destination, width, height, progress, context): writes the source
// scaled to width x height into the destination; the source is not changed.
// A failed or cancelled kernel leaves the destination empty or partly built,
// and callers discard it.
using ScaleKernelTable =
    KernelTable<ResultCode(const Page&, Page&, std::int32_t, std::int32_t, ProgressFunction, void*), 8>;
extern ScaleKernelTable ScaleKernels;

// The table's index for a pixel format (0 to 3) and a method (0 or 1).
constexpr std::size_t ScaleIndex(std::int32_t format, std::int32_t method) {
    return static_cast<std::size_t>(format * 2 + method);
}

void FillScaleKernels();

// The kernels behind the table.
ResultCode ScaleNearest8(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                         ProgressFunction progress, void* context);
ResultCode ScaleNearestRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             ProgressFunction progress, void* context);
ResultCode ScaleNearestMono1(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                             ProgressFunction progress, void* context);
ResultCode ScaleLinearGray8(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            ProgressFunction progress, void* context);
ResultCode ScaleLinearRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            ProgressFunction progress, void* context);
// Mono1 and Palette8: the page's colours as Rgb24, then the 24-bit kernel.
ResultCode ScaleLinearThroughRgb24(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                                   ProgressFunction progress, void* context);

}  // namespace tvx
