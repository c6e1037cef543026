// The module's fmt_ exports.
#include "plugin_exports.h"
#include "png_plugin.h"

TVX_PLUGIN_DEFINE_EXPORTS(tvx_png);
