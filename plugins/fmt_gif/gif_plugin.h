// The GIF format plug-in: one format, 'GIF ' ("GIF Files", "*.gif"),
// opened, saved and edited frame by frame, on giflib.
//
// Reading: every frame of a GIF87a or GIF89a file is a Palette8 page of the
// logical screen's size (the frames' extent where a writer left it 0),
// showing the screen as it stands after the frame is drawn: frames are
// composited as their disposal methods say (none, restore to background,
// restore previous), transparent pixels leave what lies beneath, and what
// no frame has covered, or a frame's "restore to background" uncovers, is
// white (the background as viewers show it). The page's colour table is
// the frame's own (local or global) table, followed by the colours of other
// frames still on the screen and white as needed; past 256 colours the
// nearest colour of the table is taken. Screens above 64 million pixels are
// refused, and so are large screens of files far too short to cover them.
// Fields set: 'FMT ' 'GIF ', 'INRL' 1 for an interlaced frame and 0
// otherwise, 'BPP ' the bits per index of the frame's colour table. A frame
// cut short shows what its data holds.
//
// Saving: 'BPP ' 1 asks for a Mono1 page, 'GRAY' for a Gray8 page, 'BPP ' 2
// to 8 for a Palette8 page of at most 2^BPP colours, anything else (or
// none) for a Palette8 page of 256 colours: the host reduces Rgb24 pages.
// The file holds the page's colours in a table of the fewest entries (a
// power of two) that covers every index. 'INRL' non-zero writes the frame
// interlaced. A new file is GIF87a with a global colour table.
//
// Frames: fmt_EncodePage in mode 2 on a GIF file adds the page as a frame
// at its end, fmt_InsertEncodePage at a position (0 to the frame count);
// the frame is placed at the top left corner with a local colour table,
// and a larger page enlarges the logical screen. fmt_DeletePage and
// fmt_MovePage rearrange the frames (answering the frame count); the last
// frame cannot be deleted. Every edit copies the frames' records as stored,
// each with the extensions that precede it, and refuses files cut short.
#pragma once

#include <cstdint>

#include "tvx_plugin.h"

namespace tvx_gif {

constexpr std::uint32_t kFormatId = TVX_TAG('G', 'I', 'F', ' ');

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

}  // namespace tvx_gif
