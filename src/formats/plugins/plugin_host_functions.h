// The functions the library lends to plug-ins that export
// fmt_SetHostFunctions: today, setting a field on a page's field list with
// the library's allocator.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"

namespace tvx {

class TextFieldList;

// The record handed to plug-ins; it lives as long as the library.
const HostFunctions& PluginHostFunctions();

// Sets field `tag` of the list to an integer (type 1) or a copy of a text
// (type 3, value the text's address or 0). The list is checked before use:
// it must carry a field list's identity and consistent words. 0,
// InvalidArgument or OutOfMemory.
ResultCode TVX_STDCALL SetFieldValue(TVX_FieldList* list, std::uint32_t tag, std::uint32_t type,
                                     std::uint32_t value);

// The list as plug-ins see it.
inline TVX_FieldList* PluginView(TextFieldList& list) { return reinterpret_cast<TVX_FieldList*>(&list); }

}  // namespace tvx
