#include "formats/image_source.h"

#include "model/image.h"

namespace tvx {

// Until file reading exists no page is ever pending: a page that claims to
// be is dropped, as a page that fails to decode would be.
Page* DecodePendingPage(Image& image, std::int32_t index) {
    delete image.PageAt(index);
    image.pages.RemoveAt(index);
    return nullptr;
}

void CloseImageSource(Image& image) {
    image.file = nullptr;
    image.formatInterface = nullptr;
    image.plugin = nullptr;
}

}  // namespace tvx
