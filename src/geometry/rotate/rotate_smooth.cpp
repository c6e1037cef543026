// Smooth rotation, in Rgb24 whatever the source's format: conversion, the
// quarter turn, the three smooth shears and the crop (see RotateOnCanvas).
// A rotation that needs neither a quarter turn nor a shear is a copy in the
// source's format.
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_canvas.h"

namespace tvx {

ResultCode RotateSmooth(const Page& source, Page& destination, const RotateArguments& arguments,
                        ProgressFunction progress, void* context) {
    return RotateOnCanvas(source, destination, arguments.degrees, arguments.background, true, progress, context);
}

}  // namespace tvx
