// The scanning module as the library's teardown sees it.
#pragma once

namespace tvx {

class ImageLibrary;

// Closes open TWAIN and WIA sources and unloads the scanning module.
void CloseScanning(ImageLibrary& library);

}  // namespace tvx
