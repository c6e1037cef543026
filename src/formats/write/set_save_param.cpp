// TVX_SetSaveParam: the bits per pixel, grey output and dithering of saving
// ('BPP ', 'GRAY', 'DITH'), on one page or every page. Any value is stored;
// the format's save check decides what it accepts.
#include "formats/write/save_settings.h"
#include "model/text_field_list.h"

namespace tvx {

ResultCode ImageLibrary::SetSaveParam(ImageHandle image, std::int32_t page, std::int32_t bitsPerPixel,
                                      std::int32_t grayscale, std::int32_t dither) {
    return SetSaveSettings(*this, image, page, {{kTagBpp, bitsPerPixel}, {kTagGray, grayscale}, {kTagDith, dither}});
}

}  // namespace tvx
