// TVX_SetInterlaced: interlaced storage for saving ('INRL'),
// on one page or every page. Any value is stored; the format's plug-in
// decides what it accepts.
#include "formats/write/save_settings.h"
#include "model/text_field_list.h"

namespace tvx {

ResultCode ImageLibrary::SetInterlaced(ImageHandle image, std::int32_t page, std::int32_t interlaced) {
    return SetSaveSettings(*this, image, page, {{kTagInrl, interlaced}});
}

}  // namespace tvx
