// The module's fmt_ exports.
#include "jpeg_plugin.h"
#include "plugin_exports.h"

TVX_PLUGIN_DEFINE_EXPORTS(tvx_jpeg);
