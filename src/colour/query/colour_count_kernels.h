// Counting the distinct pixel values of a page: indices for Mono1 and
// Palette8 (not table colours), grey levels for Gray8, colours for Rgb24.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// (page, progress, context) -> the count, or Cancelled, or OutOfMemory. Only
// pixels count: the bytes that fill each row and the bits of a Mono1 row
// beyond the width are never looked at. Progress: one step per row scanned;
// a scan that stops early reports its end at once. Index format.
using ColourCountKernelTable = KernelTable<ResultCode(const Page&, ProgressFunction, void*), 4>;
constexpr std::size_t ColourCountIndex(std::int32_t format) { return static_cast<std::size_t>(format); }

extern ColourCountKernelTable ColourCountKernels;

void FillColourCountKernels();

// Rgb24: every pixel sets its bit in a set of 2^24 bits (2 MiB, allocated per
// call), whose bits are counted at the end.
ResultCode CountColoursRgb24(const Page& page, ProgressFunction progress, void* context);
// Gray8 and Palette8: a 256-entry presence table; the scan stops once every
// value was seen.
ResultCode CountColours8(const Page& page, ProgressFunction progress, void* context);
// Mono1: 1 when every pixel has the first pixel's bit, else 2; rows are read
// 32 bits at a time and the scan stops at the first word that differs.
ResultCode CountColoursMono1(const Page& page, ProgressFunction progress, void* context);

}  // namespace tvx
