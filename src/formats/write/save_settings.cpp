#include "formats/write/save_settings.h"

#include "model/page_operation.h"

namespace tvx {

ResultCode SetSaveSettings(ImageLibrary& library, ImageHandle handle, std::int32_t page,
                           std::initializer_list<SaveSetting> settings) {
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(library, handle, page, PageRange::OneOrAll, true, image);
    if (opened != kOk) return opened;
    const SelectedPages range = Select(*image, page);
    for (std::int32_t i = range.first; i <= range.last; ++i) {
        Page* target = GetPage(*image, i);
        if (!target) return Failed;
        for (const SaveSetting& setting : settings) {
            TextField* field = target->fields.Find(setting.tag);
            if (!field) {
                if (target->fields.SetInteger(setting.tag, static_cast<std::uint32_t>(setting.value)) != kOk)
                    return OutOfMemory;
            } else if (field->type == kFieldInteger) {
                field->value = static_cast<std::uint32_t>(setting.value);
            }
        }
    }
    return kOk;
}

}  // namespace tvx
