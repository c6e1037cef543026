// The JPEG format plug-in: one format, 'JPEG' ("JPEG Files",
// "*.jpg;*.jpeg;*.jfif"), opened and saved, one page per file, on
// libjpeg-turbo.
//
// Reading: baseline, extended and progressive files (Huffman or arithmetic
// coded). Grey files give Gray8 pages, every other file Rgb24: YCbCr and RGB
// as libjpeg-turbo converts them (accurate integer inverse DCT, smooth
// upsampling), CMYK and YCCK through (255 - C) x (255 - K) / 255 per
// channel, rounded, with the inverted CMYK of files that carry an Adobe
// marker turned back first. EXIF orientation is ignored. Fields set: 'BPP '
// 8 x the file's components (8, 24 or 32), 'INRL' 1 for progressive files
// and 0 otherwise, 'FMT ' 'JPEG', 'DPIX'/'DPIY' from the JFIF density (dots
// per inch or per centimetre) or, when that gives none, from the EXIF
// resolution.
//
// Saving: Rgb24 pages, or Gray8 pages when 'GRAY' is set (the host converts
// other formats first); an Rgb24 page whose every pixel is grey is written
// as a one-component grey file. 'CLEV' is the quality, 1..100 (85 when
// absent; other values are refused), 'INRL' non-zero writes a progressive
// file, DPIX/DPIY go into the JFIF header (dots per inch, at most 65535).
#pragma once

#include <cstdint>

#include "tvx_plugin.h"

namespace tvx_jpeg {

constexpr std::uint32_t kFormatId = TVX_TAG('J', 'P', 'E', 'G');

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

}  // namespace tvx_jpeg
