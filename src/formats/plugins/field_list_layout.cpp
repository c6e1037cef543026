// The page's field list is handed to plug-ins as it is, so TextFieldList must
// have the byte layout plug-ins see as TVX_FieldList: the class identity,
// then records, capacity, count and growth step.
#include <cstddef>

#include "formats/plugins/plugin_contract.h"
#include "model/text_field_list.h"

namespace tvx {

static_assert(sizeof(TextField) == sizeof(TVX_TextField), "a field record is 16 bytes on both sides");
static_assert(offsetof(TextField, type) == offsetof(TVX_TextField, type), "field type offset");
static_assert(offsetof(TextField, value) == offsetof(TVX_TextField, value), "field value offset");
static_assert(offsetof(TextField, reserved) == offsetof(TVX_TextField, reserved), "field reserved offset");

// The list is a polymorphic class; its offsets are what this compiler lays
// out, which is what plug-ins rely on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(TextFieldList) == sizeof(TVX_FieldList), "the field list is five words");
static_assert(offsetof(TextFieldList, records) == offsetof(TVX_FieldList, records), "records offset");
static_assert(offsetof(TextFieldList, capacity) == offsetof(TVX_FieldList, capacity), "capacity offset");
static_assert(offsetof(TextFieldList, count) == offsetof(TVX_FieldList, count), "count offset");
static_assert(offsetof(TextFieldList, growthStep) == offsetof(TVX_FieldList, growthStep), "growth step offset");
#pragma GCC diagnostic pop

}  // namespace tvx
