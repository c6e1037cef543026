// A format plug-in module from beside the library (fmt_png.dll or
// fmt_png.so for the name "fmt_png"), loaded once, its fmt_ functions as a
// table for calling the plug-in directly, the way the library does.
#pragma once

#include "fmt_prototypes.h"

namespace tvxtest {

// The plug-in's functions; the test program aborts with a message when the
// module or one of its exports is missing.
const FmtTable& PluginModule(const char* name);

}  // namespace tvxtest
