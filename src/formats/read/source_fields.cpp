// TVX_GetCompression, TVX_GetSrcFormat, TVX_GetInterlaced: the integer
// fields a page's file left on it ('COMP', 'FMT ', 'INRL').
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// The field's value into *value (a null pointer receives nothing), decoding
// the page first when needed; FieldNotFound when the page has no such field.
ResultCode PageFieldValue(ImageLibrary& library, ImageHandle handle, std::int32_t page, std::uint32_t tag,
                          std::int32_t* value) {
    return RunPageOperation(library, PageCall{handle, page, PageRange::One}, AttributeWalk(),
                            [tag, value](Page& found, PageVisit&) {
                                const TextField* field = found.fields.Find(tag);
                                if (!field) return FieldNotFound;
                                if (value) *value = static_cast<std::int32_t>(field->value);
                                return kOk;
                            });
}

}  // namespace

ResultCode ImageLibrary::GetCompression(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(*this, image, page, kTagComp, value);
}

ResultCode ImageLibrary::GetSrcFormat(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(*this, image, page, kTagFmt, value);
}

ResultCode ImageLibrary::GetInterlaced(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(*this, image, page, kTagInrl, value);
}

}  // namespace tvx
