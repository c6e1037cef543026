// Host control over an image read on demand (decoding ahead, closing its
// file) and the decoder settings left in a page's fields.
#include "formats/read/image_source.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

// Decodes the selected pages through GetPage and returns how many this call decoded. With all
// pages selected and source indices -1, 1 and 2, the first page is skipped and the result is 2.
// The first failure ends the call with Failed; pages decoded before it stay decoded.
ResultCode ImageLibrary::ReadPage(ImageHandle handle, std::int32_t page) {
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(*this, handle, page, PageRange::OneOrAll, true, image);
    if (opened != kOk) return opened;
    const SelectedPages range = Select(*image, page);
    std::int32_t decoded = 0;
    for (std::int32_t i = range.first; i <= range.last && i < image->PageCount(); ++i) {
        if (image->PageAt(i)->sourceIndex < 0) continue;
        if (!GetPage(*image, i)) return Failed;
        ++decoded;
    }
    return decoded;
}

ResultCode ImageLibrary::CloseImageFile(ImageHandle handle) {
    Image* image = nullptr;
    {
        // Refusal is tested before the lookup, so a refused call gives Busy even for an unknown
        // handle.
        SyncScope sync(*this);
        if (sync.Refused()) return Busy;
        const std::int32_t index = FindImage(handle);
        if (index < 0) return InvalidArgument;
        image = ImageAt(index);
    }
    CloseImageSource(*image);
    return kOk;
}

// Looks up one field of one page for the three getters below. A null value pointer merely asks
// whether the field exists: kOk if it does, FieldNotFound if not. On failure *value is left as it
// was.
ResultCode ImageLibrary::PageFieldValue(ImageHandle handle, std::int32_t page, std::uint32_t tag,
                                        std::int32_t* value) {
    Image* image = nullptr;
    const ResultCode opened = OpenPageCall(*this, handle, page, PageRange::One, true, image);
    if (opened != kOk) return opened;
    Page* found = GetPage(*image, page);
    if (!found) return Failed;
    const TextField* field = found->fields.Find(tag);
    if (!field) return FieldNotFound;
    if (value) *value = static_cast<std::int32_t>(field->value);
    return kOk;
}

ResultCode ImageLibrary::GetCompression(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(image, page, kTagComp, value);
}

ResultCode ImageLibrary::GetSrcFormat(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(image, page, kTagFmt, value);
}

ResultCode ImageLibrary::GetInterlaced(ImageHandle image, std::int32_t page, std::int32_t* value) {
    return PageFieldValue(image, page, kTagInrl, value);
}

}  // namespace tvx
