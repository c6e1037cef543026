#include "formats/bmp/bmp_fields.h"

#include "model/text_field_list.h"

namespace tvx::bmp {

namespace {
TextFieldList* ListOf(TVX_FieldList* fields) { return reinterpret_cast<TextFieldList*>(fields); }
const TextFieldList* ListOf(const TVX_FieldList* fields) { return reinterpret_cast<const TextFieldList*>(fields); }
}  // namespace

bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value) {
    if (!fields) return false;
    const TextField* field = ListOf(fields)->Find(tag);
    if (!field || field->type != kFieldInteger) return false;
    value = field->value;
    return true;
}

void SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    if (!fields) return;
    TextFieldList* list = ListOf(fields);
    TextField* field = list->Find(tag);
    if (!field) {
        list->SetInteger(tag, value);
        return;
    }
    if (field->type == kFieldInteger) field->value = value;
}

}  // namespace tvx::bmp
