// Pages as the reading code builds them from a plug-in's description and
// fixes them after decoding.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/result_codes.h"

namespace tvx {

class Page;

// A new page without pixels shaped as the description says. Null with
// PixelFormatUnsupported in *failure for a pixel format outside 0 to 3, or
// with OutOfMemory when no page object can be had.
Page* NewPageFromInfo(const PageInfo& info, ResultCode* failure);

// Applies the page-fixing flags a decoder returned: the channel order in the
// low 4 bits, then the row order (FlipRows) and the mirror (MirrorRows). The
// flips report to a private meter, never to the host. A count of colours
// used beyond the 256 entries of the table is cut to 256.
void FixDecodedPage(Page& page, std::uint32_t flags);

}  // namespace tvx
