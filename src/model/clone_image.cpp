// TVX_CloneImage: a new image with copies of every page of an image.
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

// Copies the pages one by one into an image that stays outside the library's list until the end,
// so a failure on the way only has to delete that image.
ResultCode ImageLibrary::CloneImage(ImageHandle handle) {
    Image* source = nullptr;
    const ResultCode opened = OpenImageCall(*this, handle, true, source);
    if (opened != kOk) return opened;

    auto* clone = new Image();
    if (!clone) return OutOfMemory;
    ResultCode result = kOk;
    // An image without pages skips the meter and gives an empty clone.
    if (source->PageCount() > 0) {
        ProgressMeter& meter = source->meter;
        if (!meter.Start(nullptr, static_cast<std::uint32_t>(source->PageCount()))) {
            result = Cancelled;
        } else {
            for (std::int32_t i = 0; i < source->PageCount(); ++i) {
                // May decode a page still pending in the source's file; one that fails to decode
                // is then gone from the source too.
                Page* page = GetPage(*source, i);
                if (!page) {
                    result = Failed;
                    break;
                }
                auto* copy = new Page();
                if (!copy) {
                    result = OutOfMemory;
                    break;
                }
                result = DuplicatePage(*page, *copy, &StageCallback, &meter);
                if (result == kOk) result = clone->pages.Append(copy);
                // Until Append succeeds the copy belongs to this loop; afterwards the clone's
                // destructor deletes it.
                if (result != kOk) {
                    delete copy;
                    break;
                }
                if (!meter.Advance(static_cast<std::uint32_t>(i + 1))) {
                    result = Cancelled;
                    break;
                }
            }
        }
        meter.Finish(!IsFailure(result));
    }
    if (IsFailure(result)) {
        delete clone;
        return result;
    }
    // AddImage takes ownership and deletes the clone itself when it fails.
    return AddImage(clone);
}

}  // namespace tvx
