// Resolution of a page: the 'DPIX' and 'DPIY' integer fields, in dots per
// inch. The header's pixels-per-metre values are not involved.
#include "frame/image_library.h"
#include "model/page_operation.h"

namespace tvx {

ResultCode ImageLibrary::GetDPI(ImageHandle handle, std::int32_t pageIndex, std::int32_t* dpiX, std::int32_t* dpiY) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::One, true, image);
    if (result != kOk) return result;
    Page* page = GetPage(*image, pageIndex);
    if (!page) return Failed;
    // A null pointer just does not receive its value.
    const TextField* x = page->fields.Find(kTagDpiX);
    if (x && dpiX) *dpiX = static_cast<std::int32_t>(x->value);
    const TextField* y = page->fields.Find(kTagDpiY);
    if (!y) return FieldNotFound;
    if (dpiY) *dpiY = static_cast<std::int32_t>(y->value);
    return x ? kOk : FieldNotFound;
}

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

ResultCode ImageLibrary::SetDPI(ImageHandle handle, std::int32_t pageIndex, std::int32_t dpiX, std::int32_t dpiY) {
    Image* image;
    ResultCode result = OpenPageCall(*this, handle, pageIndex, PageRange::OneOrAll, true, image);
    if (result != kOk) return result;
    const SelectedPages range = Select(*image, pageIndex);
    for (std::int32_t i = range.first; i <= range.last; ++i) {
        Page* page = GetPage(*image, i);
        if (!page) return Failed;
        if ((result = SetResolutionField(page->fields, kTagDpiX, dpiX)) != kOk) return result;
        if ((result = SetResolutionField(page->fields, kTagDpiY, dpiY)) != kOk) return result;
    }
    return kOk;
}

}  // namespace tvx
