// Writes a converted copy of a page into a separate destination page; the
// source never changes. A failed conversion leaves the destination cleared.
#pragma once

#include <cstdint>

#include "model/page.h"

namespace tvx {

// Calls the conversion kernel at source format x 4 + target with the
// operation's stage callback and meter. Neither format is checked: both pages
// must be distinct and the source must hold pixels.
ResultCode ConvertPage(const Page& source, Page& destination, std::int32_t target, ProgressFunction progress,
                       void* meter);

}  // namespace tvx
