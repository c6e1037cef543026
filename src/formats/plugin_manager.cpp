#include "frame/image_library.h"
#include "frame/library_hooks.h"

namespace tvx {

// Plug-in discovery arrives with the format registry; until then the
// registry is empty.
void DiscoverFormatPlugins(ImageLibrary&) {}

void UnloadFormatPlugins(ImageLibrary& library) { library.plugins.Clear(); }

}  // namespace tvx
