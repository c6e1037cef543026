// The PNG format plug-in: one format, 'PNG ' ("PNG Files", "*.png"), opened
// and saved, one page per file.
//
// Reading gives every colour type and bit depth the nearest page format:
//   1-bit grey, 1-bit palette     Mono1 (the two colours in the table)
//   grey 2..16 bits, grey+alpha   Gray8
//   palette 2..8 bits             Palette8 (the file's colours)
//   RGB, RGBA                     Rgb24
// 16-bit samples are rounded to 8 bits, (v x 255 + 32767) / 65535; alpha
// (an alpha channel or tRNS) is composited over white, rounded to nearest
// (at 16 bits first for 16-bit files). gAMA, cHRM, sRGB and iCCP are not
// applied: samples are taken as stored. Fields set: 'BPP ' the bits per
// pixel the file holds (channels x depth), 'INRL' 1 for Adam7 files and 0
// otherwise, 'FMT ' 'PNG ', and 'DPIX'/'DPIY' from a pHYs chunk in pixels
// per metre.
//
// Saving ('BPP ' chooses the page format the host converts to; 'GRAY' 1
// asks for grey):
//   'BPP ' 1                      Mono1
//   'BPP ' 2 to 8                 Palette8 with at most 2^BPP colours (BPP
//                                 rounded up to 2, 4 or 8); Gray8 with 'GRAY'
//   'BPP ' above 8, or none       Rgb24; Gray8 with 'GRAY'
// The file takes the smallest form that holds the page exactly: a grey file
// for a Gray8 page, for a palette or 1-bit page whose colours are the grey
// levels its indexes name, and for an Rgb24 page whose every pixel is grey;
// a palette file of the fewest bits that hold the page's colours otherwise.
// 'CLEV' 0..9 is the zlib level (6 when absent; other values are refused),
// 'INRL' non-zero writes Adam7, DPIX/DPIY become a pHYs chunk.
#pragma once

#include <cstdint>

#include "tvx_plugin.h"

namespace tvx_png {

constexpr std::uint32_t kFormatId = TVX_TAG('P', 'N', 'G', ' ');

void TVX_CALL SetHostFunctions(const TVX_HostFunctions* host);
std::uint32_t TVX_CALL GetVersion();
std::uint32_t TVX_CALL GetFormatsCount();
std::int32_t TVX_CALL GetFormatInfo(std::int32_t index, TVX_FormatInfo* info);
TVX_FormatInterface TVX_CALL CreateInterface(std::int32_t index, std::int32_t mode,
                                             const TVX_StreamFunctions* functions);
std::int32_t TVX_CALL DestroyInterface(TVX_FormatInterface instance);
void TVX_CALL SetFunctions(TVX_FormatInterface instance, const TVX_StreamFunctions* functions);
std::int32_t TVX_CALL GetPagesCount(TVX_FormatInterface instance);
std::int32_t TVX_CALL GetPageInfo(TVX_FormatInterface instance, std::int32_t page, TVX_PageInfo* info);
std::int32_t TVX_CALL DecodePage(TVX_FormatInterface instance, std::int32_t page, void* bits, void* colourTable,
                                 std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags);
std::int32_t TVX_CALL DecodeAllPages(TVX_FormatInterface instance, std::int32_t count, void** bits,
                                     void** colourTables, std::uint32_t** colourCounts, TVX_FieldList** fields,
                                     std::uint32_t* flags);
std::int32_t TVX_CALL VerifySaveFMT(TVX_FormatInterface instance, TVX_FieldList* fields, std::int32_t* pixelFormat,
                                    std::uint32_t* colourCount, std::uint32_t* flags);
std::int32_t TVX_CALL EncodePage(TVX_FormatInterface instance, TVX_FieldList* fields, std::int32_t width,
                                 std::int32_t height, const void* bits, const void* colourTable,
                                 std::uint32_t colourCount, std::int32_t mode);
std::int32_t TVX_CALL InsertEncodePage(TVX_FormatInterface instance, std::int32_t position, TVX_FieldList* fields,
                                       std::int32_t width, std::int32_t height, const void* bits,
                                       const void* colourTable, std::uint32_t colourCount);
std::int32_t TVX_CALL DeletePage(TVX_FormatInterface instance, std::int32_t page);
std::int32_t TVX_CALL MovePage(TVX_FormatInterface instance, std::int32_t from, std::int32_t to);

}  // namespace tvx_png
