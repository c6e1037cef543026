// The TIFF format plug-in: one format, 'TIFF' ("TIFF Files",
// "*.tif;*.tiff"), opened, saved and edited page by page, on libtiff.
//
// Reading: every page (image directory) of the file, classic TIFF in both
// byte orders and BigTIFF, each page decoded on its own when asked for.
//   1-bit grey (min-is-white or min-is-black), 1-bit palette   Mono1
//   grey 2 to 16 bits (alpha over white)                       Gray8
//   palette 2 to 8 bits                                        Palette8
//   palette 16 bits, RGB 8 and 16 bits (alpha over white),
//   CMYK 8 and 16 bits, YCbCr (JPEG-coded or not), CIE L*a*b*,
//   LogLuv and the rest of libtiff's RGBA reader                Rgb24
// Strips and tiles, planar configurations 1 and 2, every compression
// libtiff decodes (none, LZW, Deflate, PackBits, CCITT RLE, G3, G4, JPEG,
// old JPEG and more). 16-bit samples are rounded to 8 bits as
// (v x 255 + 32767) / 65535, colour map entries give their high byte (or
// are taken as they are when every entry is below 256), CMYK becomes light
// as (255 - C) x (255 - K) / 255. Orientations 2 to 4 are finished by the host's flips, 5 to 8 are
// turned here (the page then has the stored height as its width). Fields
// set: 'COMP' the TIFF compression code, 'BPP ' bits per sample x samples
// per pixel as stored, 'FMT ' 'TIFF', 'DPIX'/'DPIY' from the resolution
// tags (centimetres converted, rounded; none for resolution unit 1).
//
// Saving ('BPP ' chooses the page format the host converts to; 'GRAY' 1
// asks for grey), 'COMP' the TIFF compression code (0 or absent: the
// default):
//   'BPP ' 1        Mono1: G4 by default; none (1), G3 (3), G4 (4),
//                   LZW (5), Deflate (8, 32946), PackBits (32773).
//                   Black and white as min-is-white, other two colours as
//                   a 1-bit palette.
//   'BPP ' 2 to 8   Palette8 (2, 4 or 8 bits per index as 'BPP ' and the
//                   indexes allow); Gray8 with 'GRAY'. LZW by default;
//                   none, Deflate, PackBits; Gray8 also JPEG (7).
//   'BPP ' above 8, Rgb24 (Gray8 with 'GRAY'): LZW by default; none,
//   or none         Deflate, PackBits, JPEG (7).
// 'CLEV' is the zlib level for Deflate (0..9, 6 when absent) and the
// quality for JPEG (1..100, 85 when absent); refused outside those ranges.
// LZW and Deflate use the horizontal predictor on grey and colour pages.
// DPIX/DPIY become the resolution tags in inches. Every other combination
// is refused by the save check.
//
// Pages: fmt_EncodePage in mode 2 on a TIFF file adds the page at its end,
// fmt_InsertEncodePage puts it at a position (0 to the page count),
// fmt_DeletePage and fmt_MovePage rearrange the pages (answering the page
// count afterwards). Every edit rebuilds the file's directory chain: the
// pages kept are moved with their data as stored, never decoded, and data
// that no page uses any more is dropped. A file whose last page would be
// deleted is refused, and so are files whose structures this plug-in
// cannot follow for moving (entries of unknown types, old-style JPEG
// tables, strips without byte counts, overlapping directories).
#pragma once

#include <cstdint>

#include "tvx_plugin.h"

namespace tvx_tiff {

constexpr std::uint32_t kFormatId = TVX_TAG('T', 'I', 'F', 'F');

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

}  // namespace tvx_tiff
