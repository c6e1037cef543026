// Dropping colour-table entries that a page no longer uses. Both routines
// change the page in place, return 0 or Cancelled, and do nothing (without a
// progress call) unless the page has the routine's format and at least two
// colours in use.
#pragma once

#include "model/page.h"

namespace tvx {

// Mono1: when only one of the two indices occurs, the page keeps one colour
// (that colour as entry 0, every bit 0).
ResultCode CompactMono1Colors(Page& page, ProgressFunction progress, void* context);

// Palette8: drops entries whose value does not occur, merges occurring
// entries of equal colour into the first of them, and orders the survivors by
// ascending grey level; with reorder set the table is ordered even when
// nothing is dropped. Entries beyond the new count keep their contents. Pixel
// values at or beyond the colour count do not name an entry: they are not
// counted and keep their value.
ResultCode CompactPaletteColors(Page& page, bool reorder, ProgressFunction progress, void* context);

}  // namespace tvx
