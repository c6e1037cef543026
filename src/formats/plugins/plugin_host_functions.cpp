/*
 * Lends plug-ins one function that sets a field on a page's field list. The host record carries
 * its own size and that function's address; a plug-in's call arrives in SetFieldValue, which tests
 * the list with IsSoundList before treating it as the library's own TextFieldList.
 */
#include "formats/plugins/plugin_host_functions.h"

#include <cstring>

#include "model/text_field_list.h"

namespace tvx {

namespace {

// The identity word every field list of the library starts with.
std::uint32_t FieldListIdentity() {
    // Worked out once, on the first call, from the first four bytes of an empty list; later calls
    // return the stored word.
    static const std::uint32_t identity = [] {
        TextFieldList probe;
        std::uint32_t word = 0;
        std::memcpy(&word, static_cast<const void*>(&probe), sizeof word);
        return word;
    }();
    return identity;
}

bool IsSoundList(const TVX_FieldList& list) {
    if (list.identity != FieldListIdentity()) return false;
    if (list.capacity < 0 || list.count < 0 || list.count > list.capacity) return false;
    if (list.capacity > 0 && !list.records) return false;
    return list.growthStep > 0;
}

const HostFunctions kHostFunctions = {sizeof(HostFunctions), &SetFieldValue};

}  // namespace

const HostFunctions& PluginHostFunctions() { return kHostFunctions; }

ResultCode TVX_STDCALL SetFieldValue(TVX_FieldList* view, std::uint32_t tag, std::uint32_t type,
                                     std::uint32_t value) {
    if (!view || !IsSoundList(*view)) return InvalidArgument;
    auto* list = reinterpret_cast<TextFieldList*>(view);
    switch (type) {
    case kFieldInteger: return list->SetInteger(tag, value);
    case kFieldText:
        return list->SetText(tag, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(value)));
    default: return InvalidArgument;
    }
}

}  // namespace tvx
