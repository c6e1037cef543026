// Plug-in discovery at start-up and unloading at teardown.
#pragma once

namespace tvx {

class ImageLibrary;

// Registers the library's own BMP format, then every "fmt_*" plug-in beside
// the library's module file.
void DiscoverFormatPlugins(ImageLibrary& library);
// Unloads every plug-in and frees its records; the plug-in list is emptied.
void UnloadFormatPlugins(ImageLibrary& library);

}  // namespace tvx
