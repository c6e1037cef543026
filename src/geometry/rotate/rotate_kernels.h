// Kernel tables of free rotation and shear, one entry per pixel format and
// mode. Mode 0 moves whole pixels and keeps the format where it can; mode 1
// blends neighbouring pixels and works in, and delivers, Rgb24.
//
//   shear      mode 0                                   mode 1
//   Mono1      through Palette8, result Palette8        through Rgb24
//   Gray8      8-bit kernel for a grey background,      through Rgb24
//              else through Rgb24
//   Palette8   8-bit kernel, the background appended    through Rgb24
//              to the colour table; through Rgb24 when
//              the table is full
//   Rgb24      24-bit kernel                            24-bit kernel
//
//   rotation   mode 0: a quarter turn, three shears and a crop in the
//              picture's format (Mono1 through Palette8); mode 1: the same
//              smooth, in Rgb24, the last two shears in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/colour_value.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

constexpr std::int32_t kWholePixels = 0;
constexpr std::int32_t kSmooth = 1;

// What a shear kernel does: `factor` is the shift per row (horizontal) or
// column (vertical), tan of the shear angle, within -1 .. 1; `background`
// fills what the picture does not cover.
struct ShearArguments {
    double factor;
    TableColour background;
};

// (source, destination, arguments, progress, context): shears the source
// into the destination; the source is not changed. A failed or cancelled
// kernel leaves the destination empty.
using ShearKernelTable = KernelTable<ResultCode(const Page&, Page&, const ShearArguments&, ProgressFunction, void*), 8>;
// Vertical shears move columns down (the height grows), horizontal shears
// move rows right (the width grows).
extern ShearKernelTable VerticalShearKernels;
extern ShearKernelTable HorizontalShearKernels;

constexpr std::size_t ShearIndex(std::int32_t format, std::int32_t mode) {
    return static_cast<std::size_t>(format * 2 + mode);
}

// What a rotation kernel does: `degrees` anticlockwise; `background` fills
// what the picture does not cover.
struct RotateArguments {
    double degrees;
    TableColour background;
};

// (source, destination, arguments, progress, context): rotates the source
// into the destination at the size of the rotated picture's bounding box. A
// failed or cancelled kernel leaves the destination empty.
using RotateKernelTable =
    KernelTable<ResultCode(const Page&, Page&, const RotateArguments&, ProgressFunction, void*), 8>;
extern RotateKernelTable RotateKernels;

constexpr std::size_t RotateIndex(std::int32_t format, std::int32_t mode) {
    return static_cast<std::size_t>(format * 2 + mode);
}

void FillRotateKernels();

// The kernels behind the tables.
ResultCode ShearHorizontal8(const Page& source, Page& destination, const ShearArguments& arguments,
                            ProgressFunction progress, void* context);
ResultCode ShearVertical8(const Page& source, Page& destination, const ShearArguments& arguments,
                          ProgressFunction progress, void* context);
ResultCode ShearHorizontalRgb24(const Page& source, Page& destination, const ShearArguments& arguments,
                                ProgressFunction progress, void* context);
ResultCode ShearVerticalRgb24(const Page& source, Page& destination, const ShearArguments& arguments,
                              ProgressFunction progress, void* context);
ResultCode ShearHorizontalMono1(const Page& source, Page& destination, const ShearArguments& arguments,
                                ProgressFunction progress, void* context);
ResultCode ShearVerticalMono1(const Page& source, Page& destination, const ShearArguments& arguments,
                              ProgressFunction progress, void* context);
ResultCode ShearHorizontalSmooth(const Page& source, Page& destination, const ShearArguments& arguments,
                                 ProgressFunction progress, void* context);
ResultCode ShearVerticalSmooth(const Page& source, Page& destination, const ShearArguments& arguments,
                               ProgressFunction progress, void* context);
ResultCode RotateWholePixels(const Page& source, Page& destination, const RotateArguments& arguments,
                             ProgressFunction progress, void* context);
ResultCode RotateWholePixelsMono1(const Page& source, Page& destination, const RotateArguments& arguments,
                                  ProgressFunction progress, void* context);
ResultCode RotateSmooth(const Page& source, Page& destination, const RotateArguments& arguments,
                        ProgressFunction progress, void* context);

}  // namespace tvx
