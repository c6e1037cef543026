// TVX_SetTextField, TVX_GetTextField: the eleven text fields of a page,
// 'TX00' to 'TX09' and 'TX0A', addressed by an index from 0 to 10.
#include "frame/image_library.h"
#include "model/page_operation.h"
#include "model/text_out.h"

namespace tvx {

namespace {
constexpr bool ValidTextIndex(std::int32_t index) { return index >= 0 && index <= 10; }
}  // namespace

ResultCode ImageLibrary::SetTextField(ImageHandle handle, std::int32_t pageIndex, std::int32_t index,
                                      const char* text) {
    const PageCall call{handle, pageIndex, PageRange::OneOrAll, ValidTextIndex(index)};
    return RunPageOperation(*this, call, AttributeWalk(), [index, text](Page& page, PageVisit&) {
        const std::uint32_t tag = TextFieldTag(index);
        // A record of the tag with another type (a plug-in may add one) keeps
        // its value.
        const TextField* field = page.fields.Find(tag);
        if (field && field->type != kFieldText) return kOk;
        return page.fields.SetText(tag, text);
    });
}

ResultCode ImageLibrary::GetTextField(ImageHandle handle, std::int32_t pageIndex, std::int32_t index, char* buffer,
                                      std::int32_t size) {
    const PageCall call{handle, pageIndex, PageRange::One, ValidTextIndex(index)};
    return RunPageOperation(*this, call, AttributeWalk(), [index, buffer, size](Page& page, PageVisit&) {
        const TextField* field = page.fields.Find(TextFieldTag(index));
        if (!field) return FieldNotFound;
        // Only a text-type record's value is an address; any other reads as no text.
        const char* text = field->type == kFieldText ? TextFieldList::TextOf(*field) : nullptr;
        return CopyTextOut(text, buffer, size);
    });
}

}  // namespace tvx
