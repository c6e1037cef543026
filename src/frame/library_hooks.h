// What the other subsystems do when the library is loaded and unloaded.
#pragma once

namespace tvx {

class ImageLibrary;

// Registers the library's own BMP format, then every "fmt_*" plug-in beside it.
void DiscoverFormatPlugins(ImageLibrary& library);
// Unloads every plug-in and frees its records; the plug-in list is emptied.
void UnloadFormatPlugins(ImageLibrary& library);
// Closes open TWAIN and WIA sources and unloads the scanning module.
void CloseScanning(ImageLibrary& library);
// Resets the library-wide colour map to its limit of 256 colours.
void ResetLibraryColourMap();

}  // namespace tvx
