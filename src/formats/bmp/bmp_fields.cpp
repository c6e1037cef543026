#include "formats/bmp/bmp_fields.h"

#include "model/text_field_list.h"

namespace tvx::bmp {

namespace {

// Records are scanned through the plug-in view of the list, as any plug-in
// would; only growing the record array needs the list object itself.
TVX_TextField* Find(const TVX_FieldList* fields, std::uint32_t tag) {
    if (!fields || !fields->records) return nullptr;
    for (std::int32_t i = 0; i < fields->count; ++i)
        if (fields->records[i].tag == tag) return &fields->records[i];
    return nullptr;
}

}  // namespace

bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value) {
    const TVX_TextField* field = Find(fields, tag);
    if (!field || field->type != TVX_FIELD_INTEGER) return false;
    value = field->value;
    return true;
}

void SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    if (!fields) return;
    TVX_TextField* field = Find(fields, tag);
    if (!field) {
        if (!fields->records || fields->count >= fields->capacity) {
            // A full list grows by its growth step through the library's allocator.
            reinterpret_cast<TextFieldList*>(fields)->SetInteger(tag, value);
            return;
        }
        field = &fields->records[fields->count++];
        *field = TVX_TextField{tag, TVX_FIELD_INTEGER, 0, 0};
    }
    if (field->type == TVX_FIELD_INTEGER) field->value = value;
}

}  // namespace tvx::bmp
