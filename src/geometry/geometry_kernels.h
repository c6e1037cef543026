// Kernel tables of the geometry that moves whole pixels: quarter and half
// turns, flips and crops, one entry per pixel format (and turn or flip kind).
#pragma once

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
// destination; the source is not changed. Index format x 3 + turn code; the
// turn-1 entries are the copying half turn.
using QuarterTurnKernelTable = KernelTable<ResultCode(const Page&, Page&, ProgressFunction, void*), 12>;
// (page, progress, context): turns the page by a half turn in place. Index format.
using HalfTurnKernelTable = KernelTable<ResultCode(Page&, ProgressFunction, void*), 4>;
// (page, progress, context): flips the page in place. Index format x 2 + kind.
using FlipKernelTable = KernelTable<ResultCode(Page&, ProgressFunction, void*), 8>;
// (source, destination, x, y, width, height, progress, context): writes the
// rectangle, which lies inside the source, into the destination. Index format.
using CropKernelTable = KernelTable<ResultCode(const Page&, Page&, std::int32_t, std::int32_t, std::int32_t,
                                               std::int32_t, ProgressFunction, void*),
                                    4>;

extern QuarterTurnKernelTable QuarterTurnKernels;
extern HalfTurnKernelTable HalfTurnKernels;
extern FlipKernelTable FlipKernels;
extern CropKernelTable CropKernels;

void FillGeometryKernels();

// The kernels behind the tables, for the filler and for kernels that reuse
// each other.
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
ResultCode Crop8(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, ProgressFunction progress, void* context);
ResultCode Crop24(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                  std::int32_t height, ProgressFunction progress, void* context);
ResultCode CropMono1(const Page& source, Page& destination, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, ProgressFunction progress, void* context);

// Flips a page in place without reporting progress, as reading and writing
// do when a plug-in's rows come in the other order (FlipRows) or mirrored
// (MirrorRows). Failed for a page without pixels, OutOfMemory when the row
// buffer cannot be had (the page is then unchanged).
ResultCode FlipPage(Page& page, std::int32_t kind);
inline ResultCode FlipRows(Page& page) { return FlipPage(page, kFlipUpsideDown); }
inline ResultCode MirrorRows(Page& page) { return FlipPage(page, kFlipMirror); }

}  // namespace tvx
