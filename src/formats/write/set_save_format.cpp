// TVX_SetSaveFormat: the format a page is written in ('FMT '),
// on one page or every page. Any value is stored; the format's plug-in
// decides what it accepts.
#include "formats/write/save_settings.h"
#include "model/text_field_list.h"

namespace tvx {

ResultCode ImageLibrary::SetSaveFormat(ImageHandle image, std::int32_t page, std::int32_t formatId) {
    return SetSaveSettings(*this, image, page, {{kTagFmt, formatId}});
}

}  // namespace tvx
