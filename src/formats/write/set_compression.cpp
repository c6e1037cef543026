// TVX_SetCompression: the compression and its level for saving ('COMP',
// 'CLEV'), on one page or every page. Any value is stored; the format's
// plug-in decides what it accepts.
#include "formats/write/save_settings.h"
#include "model/text_field_list.h"

namespace tvx {

ResultCode ImageLibrary::SetCompression(ImageHandle image, std::int32_t page, std::int32_t compression,
                                        std::int32_t level) {
    return SetSaveSettings(*this, image, page, {{kTagComp, compression}, {kTagClev, level}});
}

}  // namespace tvx
