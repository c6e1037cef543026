// ScanHandler: every picture the scanning module acquires becomes a page.
#include "model/page_operation.h"
#include "scan/scanned_picture.h"
#include "scan/scanning.h"

namespace tvx {

ResultCode TVX_STDCALL ScanHandler(void* context, ImageHandle handle, std::int32_t position,
                                   const void* packedBitmap) {
    if (!packedBitmap) return OutOfMemory;
    if (!context) return InvalidArgument;
    // The context is the library pointer that the acquisitions pass to Init and WIA_Init along
    // with this handler.
    auto& library = *static_cast<ImageLibrary*>(context);
    Image* image = nullptr;
    ResultCode result = OpenPageCall(library, handle, position, PageRange::Position, true, image);
    if (result != kOk) return result;

    Page* page = nullptr;
    result = DecodeScannedPicture(packedBitmap, page);
    if (result != kOk) return result;
    const std::int32_t count = image->PageCount();
    // With 3 pages, a position of -1 becomes 3, the index just behind the last page.
    if (position < 0 || position > count) position = count;
    result = image->InsertPage(position, page);
    // The decoded page belongs to this function until the image has accepted it.
    if (result != kOk) delete page;
    return result;
}

}  // namespace tvx
