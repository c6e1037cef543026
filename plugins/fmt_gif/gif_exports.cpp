// The module's fmt_ exports.
#include "gif_plugin.h"
#include "tvx_plugin_exports.h"

TVX_PLUGIN_DEFINE_EXPORTS(tvx_gif);
