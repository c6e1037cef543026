// The page fields that the BMP plug-in reads and writes, through the plug-in
// view of the list as any plug-in would.
#pragma once

#include <cstdint>

#include "tvx_plugin.h"

namespace tvx::bmp {

// The integer value of the first record with the tag; false when there is
// none or it holds text.
bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value);
// Finds the record with the tag, appending (tag, integer, 0) when there is
// none, and stores the value if the record is an integer. A list that cannot
// grow is left as it is.
void SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value);

}  // namespace tvx::bmp
