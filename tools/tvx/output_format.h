// Choosing how pages are written: the format a file name's extension names
// and the depth a page keeps. Shared by the commands that write files.
#pragma once

#include <cstdint>
#include <string>

#include "tvx.h"

namespace tvxtool {

// A four-character id as text, trailing spaces dropped ('BMP ' is "BMP").
std::string TagText(uint32_t tag);
// The format whose file patterns ("*.bmp;*.dib") name the file's extension,
// preferring formats that can save; 0 when none does.
uint32_t FormatOfExtension(const std::string& file);
// A format id from up to four characters ("bmp" is 'BMP '), when a loaded
// format has it; 0 otherwise.
uint32_t FormatOfName(const char* name);
// The depth a page is written with when nothing else is asked, and whether
// its colour table holds grey colours only (such a page is written as grey
// levels, which keeps every colour, and reduced to black and white for one
// bit): from its colour table, as the host sees it.
int32_t OwnDepth(TVX_IMAGE image, int32_t page, bool* grey);

}  // namespace tvxtool
