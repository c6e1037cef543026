#include "formats/bmp/bmp_fields.h"

#include "formats/plugins/plugin_host_functions.h"
#include "tvx_plugin_kit.h"

namespace tvx::bmp {

bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value) {
    return tvxkit::FindIntegerField(fields, tag, value);
}

void SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    if (!fields || tvxkit::UpdateIntegerField(fields, tag, value) != tvxkit::FieldUpdate::Absent) return;
    if (fields->records && fields->count >= 0 && fields->count < fields->capacity) {
        // The library's own plug-in appends into room the list already has,
        // whatever list its caller lends.
        fields->records[fields->count++] = TVX_TextField{tag, TVX_FIELD_INTEGER, value, 0};
        return;
    }
    // A full list grows through the host's field function, which takes only
    // the library's own lists.
    PluginHostFunctions().setFieldValue(fields, tag, TVX_FIELD_INTEGER, value);
}

}  // namespace tvx::bmp
