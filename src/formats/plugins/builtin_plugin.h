// The library's own format plug-in: the fifteen fmt_ functions it exports
// (formats/bmp), for registering them by address when there is no module
// file of the library to load them from.
#pragma once

#include "formats/plugins/format_plugin.h"

namespace tvx {

// The built-in functions as an unregistered record (no module, no formats).
const FormatPlugin& BuiltInPluginFunctions();

}  // namespace tvx
