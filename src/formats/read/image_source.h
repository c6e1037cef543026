// The open file behind an image whose pages are decoded on first use.
#pragma once

#include <cstdint>

namespace tvx {

class Image;
class Page;

// Decodes the not-yet-decoded page at an index from the image's open file.
// Returns the page, or null after removing a page that failed to decode.
Page* DecodePendingPage(Image& image, std::int32_t index);
// Ends the plug-in instance on the image's file and closes the file.
void CloseImageSource(Image& image);

}  // namespace tvx
