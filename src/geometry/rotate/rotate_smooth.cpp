// Smooth rotation, in Rgb24 whatever the source's format: conversion, the
// quarter turn, the three smooth shears and the crop (see RotateOnCanvas).
// A rotation that needs neither a quarter turn nor a shear is a copy in the
// source's format.
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_canvas.h"

namespace tvx {

ResultCode RotateSmooth(const Page& source, Page& destination, double degrees, TableColour background,
                        ProgressFunction progress, void* context) {
    return RotateOnCanvas(source, destination, degrees, background, true, progress, context);
}

}  // namespace tvx
