// The memory device context a page lends to the host: a DIB section that
// mirrors the page's pixels, selected into a memory device context.
#pragma once

#include "model/page.h"

namespace tvx {

// Opens one on a page that holds pixels and has none: the page's pixels
// copied into a new DIB section, selected into a memory device context made
// compatible with `dc`. False when Windows refuses; the page is unchanged.
bool OpenPageDeviceContext(Page& page, void* dc);

// Copies what the DIB section holds back into the page's pixels: as many
// bytes as both buffers have, so that a section and a page that no longer
// match are never overrun.
void CopySectionIntoPage(Page& page);

// Selects the page's previous bitmap back, deletes the DIB section and the
// memory device context and clears the page's fields. The page's pixels are
// not touched.
void ClosePageDeviceContext(Page& page);

}  // namespace tvx
