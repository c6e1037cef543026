// Kernels of the tone adjustments. Every tone filter only builds three
// channel tables; one kernel per pixel format applies them: to the pixels of
// an Rgb24 page, to the colour-table entries in use of a Mono1 or Palette8
// page (whose pixels keep their indices). Automatic contrast first scans the
// same colours for each channel's range. Gray8 pages are relabelled Palette8
// by the filters before they reach a kernel, so those entries stay
// unsupported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/tone/channel_tables.h"
#include "frame/kernel_table.h"
#include "model/page.h"

namespace tvx {

// Colour data: `height` rows, each of `width` blue-green-red triples
// followed by `skip` bytes that are never touched.
struct ColourRows {
    std::uint8_t* data;
    std::int32_t width;
    std::int32_t height;
    std::int32_t skip;
};
// An Rgb24 page's pixels: its rows, the bytes beyond 3 x width skipped.
ColourRows PixelRowsOf(Page& page);
// A page's colour-table entries in use (at most 256) as rows of one triple,
// the reserved byte of each entry skipped.
ColourRows ColourTableRowsOf(Page& page);

// Lowest and highest value of each channel; an empty range (nothing
// scanned) has min 255 and max 0.
struct ChannelRange {
    std::uint8_t min = 255;
    std::uint8_t max = 0;
};
struct ColourRanges {
    ChannelRange red, green, blue;
};

// Progress(1, height); writes the three tables to the debug output; then
// each row's triples through the tables (blue through blue, and so on),
// progress(2, rows done) after each row; progress(3, height). A refusal
// returns Cancelled at once; the rows done stay changed.
ResultCode ApplyChannelTables(const ColourRows& rows, const ChannelTables& tables, ProgressFunction progress,
                              void* context);
// Progress(1, height), the ranges over every triple with progress(2, rows
// done) after each row, progress(3, height). A refusal returns Cancelled.
ResultCode ScanChannelRanges(const ColourRows& rows, ColourRanges& ranges, ProgressFunction progress, void* context);

// (page, tables, progress, context): ApplyChannelTables over the page's
// colours. Index format.
using ToneKernelTable = KernelTable<ResultCode(Page&, const ChannelTables&, ProgressFunction, void*), 4>;
constexpr std::size_t ToneIndex(std::int32_t format) { return static_cast<std::size_t>(format); }
// (page, ranges, progress, context): ScanChannelRanges over the page's
// colours. Index format.
using ChannelRangeKernelTable = KernelTable<ResultCode(Page&, ColourRanges&, ProgressFunction, void*), 4>;
constexpr std::size_t ChannelRangeIndex(std::int32_t format) { return static_cast<std::size_t>(format); }

extern ToneKernelTable ToneKernels;
extern ChannelRangeKernelTable ChannelRangeKernels;

// Fills both tables, and chooses the widest lookup the processor offers.
void FillToneKernels();

ResultCode ApplyTonesRgb24(Page& page, const ChannelTables& tables, ProgressFunction progress, void* context);
ResultCode ApplyTonesIndexed(Page& page, const ChannelTables& tables, ProgressFunction progress, void* context);
ResultCode ScanRangesRgb24(Page& page, ColourRanges& ranges, ProgressFunction progress, void* context);
ResultCode ScanRangesIndexed(Page& page, ColourRanges& ranges, ProgressFunction progress, void* context);

// ---- The lookup of one row ------------------------------------------------
// Each routine passes `triples` blue-green-red triples at p through the
// tables in place and gives the same bytes; ApplyChannelTables picks one per
// call by the row length.

// A byte at a time.
void LookupTriplesBytes(std::uint8_t* p, std::int32_t triples, const ChannelTables& tables);

// Four pixels (three 32-bit words) a step: each byte position of the
// 12-byte group has its own table of 32-bit values already shifted to that
// position, so a word is four lookups or-ed together.
struct WordTables {
    std::uint32_t entries[12][256];
};
void BuildWordTables(const ChannelTables& tables, WordTables& words);
void LookupTriplesWords(std::uint8_t* p, std::int32_t triples, const WordTables& words, const ChannelTables& tables);

// 64 pixels (three 512-bit registers) a step with AVX-512 byte permutes; only
// where CpuHasAvx512ByteShuffles().
void LookupTriplesAvx512(std::uint8_t* p, std::int32_t triples, const ChannelTables& tables);

// Chooses whether ApplyChannelTables may use LookupTriplesAvx512 (set once
// while the kernel tables are filled).
void UseAvx512Lookup(bool use);

// ---- The debug dump -------------------------------------------------------
// The heading line of the dump.
constexpr char kToneDumpHeading[] = "src  R  G  B\n";
// Line i of the dump: "%.2x: %.2x %.2x %.2x\n" of i and the red, green and
// blue entries i.
void FormatToneDumpLine(std::int32_t i, const ChannelTables& tables, char (&line)[14]);
// The heading and the 256 lines, one debug output call each, when the
// debug output is on.
void DumpChannelTables(const ChannelTables& tables);

}  // namespace tvx
