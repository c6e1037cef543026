/*
 * Stores save settings as integer fields by running one lambda on the addressed page or pages,
 * adding missing fields and overwriting integer ones.
 */
#include "formats/write/save_settings.h"

#include "model/page_operation.h"

namespace tvx {

ResultCode SetSaveSettings(ImageLibrary& library, ImageHandle handle, std::int32_t page,
                           std::initializer_list<SaveSetting> settings) {
    // Capturing the list copies only its reference to the caller's array, so the lambda must not
    // outlive this call.
    return RunPageOperation(library, PageCall{handle, page, PageRange::OneOrAll}, AttributeWalk(),
                            [settings](Page& target, PageVisit&) {
                                for (const SaveSetting& setting : settings) {
                                    TextField* field = target.fields.Find(setting.tag);
                                    if (!field) {
                                        // Negative values keep their bit pattern: -1 is stored as
                                        // 0xFFFFFFFF.
                                        const auto value = static_cast<std::uint32_t>(setting.value);
                                        // Settings earlier in the list are already stored when
                                        // this one fails.
                                        if (target.fields.SetInteger(setting.tag, value) != kOk) return OutOfMemory;
                                    } else if (field->type == kFieldInteger) {
                                        field->value = static_cast<std::uint32_t>(setting.value);
                                    }
                                }
                                return kOk;
                            });
}

}  // namespace tvx
