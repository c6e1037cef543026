// TVX_GetDPI, TVX_SetDPI: the resolution of a page, its 'DPIX' and 'DPIY'
// integer fields in dots per inch. The header's pixels-per-metre values are
// not involved.
#include "frame/image_library.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// Sets the first record with the tag, appending one when there is none; a
// record of another type keeps its value.
ResultCode SetResolutionField(TextFieldList& fields, std::uint32_t tag, std::int32_t value) {
    TextField* field = fields.Find(tag);
    if (!field) return fields.SetInteger(tag, static_cast<std::uint32_t>(value));
    if (field->type == kFieldInteger) field->value = static_cast<std::uint32_t>(value);
    return kOk;
}

}  // namespace

ResultCode ImageLibrary::GetDPI(ImageHandle handle, std::int32_t pageIndex, std::int32_t* dpiX, std::int32_t* dpiY) {
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::One}, AttributeWalk(),
                            [dpiX, dpiY](Page& page, PageVisit&) {
                                // A null pointer just does not receive its value.
                                const TextField* x = page.fields.Find(kTagDpiX);
                                if (x && dpiX) *dpiX = static_cast<std::int32_t>(x->value);
                                const TextField* y = page.fields.Find(kTagDpiY);
                                if (!y) return FieldNotFound;
                                if (dpiY) *dpiY = static_cast<std::int32_t>(y->value);
                                return x ? kOk : FieldNotFound;
                            });
}

ResultCode ImageLibrary::SetDPI(ImageHandle handle, std::int32_t pageIndex, std::int32_t dpiX, std::int32_t dpiY) {
    return RunPageOperation(*this, PageCall{handle, pageIndex, PageRange::OneOrAll}, AttributeWalk(),
                            [dpiX, dpiY](Page& page, PageVisit&) {
                                ResultCode result = SetResolutionField(page.fields, kTagDpiX, dpiX);
                                if (result == kOk) result = SetResolutionField(page.fields, kTagDpiY, dpiY);
                                return result;
                            });
}

}  // namespace tvx
