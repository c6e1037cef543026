// Kernel tables of the geometry that moves whole pixels: quarter and half
// turns, flips and crops, one entry per pixel format (and turn or flip kind).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// Turn codes: code k turns the picture k + 1 quarter turns anticlockwise.
constexpr std::int32_t kTurnAnticlockwise = 0;
constexpr std::int32_t kTurnHalf = 1;
constexpr std::int32_t kTurnClockwise = 2;

// Flip kinds: a mirror reverses every row, upside down reverses the row order.
constexpr std::int32_t kFlipMirror = 0;
constexpr std::int32_t kFlipUpsideDown = 1;

// (source, destination, progress, context): writes the turned source into the
// destination; the source is not changed. The turn-1 entries are the copying
// half turn.
using QuarterTurnKernelTable = KernelTable<ResultCode(const Page&, Page&, ProgressFunction, void*), 12>;
constexpr std::size_t QuarterTurnIndex(std::int32_t format, std::int32_t turn) {
    return static_cast<std::size_t>(format * 3 + turn);
}
// (page, progress, context): turns the page by a half turn in place.
using HalfTurnKernelTable = KernelTable<ResultCode(Page&, ProgressFunction, void*), 4>;
constexpr std::size_t HalfTurnIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
// (page, progress, context): flips the page in place.
using FlipKernelTable = KernelTable<ResultCode(Page&, ProgressFunction, void*), 8>;
constexpr std::size_t FlipIndex(std::int32_t format, std::int32_t kind) {
    return static_cast<std::size_t>(format * 2 + kind);
}
// (source, destination, rectangle, progress, context): writes the rectangle,
// which lies inside the source, into the destination.
using CropKernelTable = KernelTable<ResultCode(const Page&, Page&, const PageRect&, ProgressFunction, void*), 4>;
constexpr std::size_t CropIndex(std::int32_t format) { return static_cast<std::size_t>(format); }

extern QuarterTurnKernelTable QuarterTurnKernels;
extern HalfTurnKernelTable HalfTurnKernels;
extern FlipKernelTable FlipKernels;
extern CropKernelTable CropKernels;

void FillGeometryKernels();

// The kernels behind the tables, for the filler and for kernels that reuse
// each other (<operation>_<format>.cpp: 8bit serves Gray8 and Palette8, any
// every format).
ResultCode QuarterTurnAnticlockwise8(const Page& source, Page& destination, ProgressFunction progress, void* context);
ResultCode QuarterTurnClockwise8(const Page& source, Page& destination, ProgressFunction progress, void* context);
ResultCode QuarterTurnAnticlockwise24(const Page& source, Page& destination, ProgressFunction progress,
                                      void* context);
ResultCode QuarterTurnClockwise24(const Page& source, Page& destination, ProgressFunction progress, void* context);
ResultCode QuarterTurnAnticlockwiseMono1(const Page& source, Page& destination, ProgressFunction progress,
                                         void* context);
ResultCode QuarterTurnClockwiseMono1(const Page& source, Page& destination, ProgressFunction progress,
                                     void* context);
ResultCode HalfTurnCopy(const Page& source, Page& destination, ProgressFunction progress, void* context);
ResultCode HalfTurnInPlace(Page& page, ProgressFunction progress, void* context);
ResultCode Mirror8(Page& page, ProgressFunction progress, void* context);
ResultCode Mirror24(Page& page, ProgressFunction progress, void* context);
ResultCode MirrorMono1(Page& page, ProgressFunction progress, void* context);
ResultCode UpsideDown(Page& page, ProgressFunction progress, void* context);
ResultCode Crop8(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress, void* context);
ResultCode Crop24(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress,
                  void* context);
ResultCode CropMono1(const Page& source, Page& destination, const PageRect& area, ProgressFunction progress,
                     void* context);

// Flips a page in place without reporting progress, as reading and writing
// do when a plug-in's rows come in the other order (FlipRows) or mirrored
// (MirrorRows). Failed for a page without pixels, OutOfMemory when the row
// buffer cannot be had (the page is then unchanged).
ResultCode FlipPage(Page& page, std::int32_t kind);
inline ResultCode FlipRows(Page& page) { return FlipPage(page, kFlipUpsideDown); }
inline ResultCode MirrorRows(Page& page) { return FlipPage(page, kFlipMirror); }

}  // namespace tvx
