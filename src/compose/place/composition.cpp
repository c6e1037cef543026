#include "compose/place/composition.h"

#include "colour/convert/convert_page.h"

namespace tvx {

namespace {

// A page of an image that a composition can read and write: Failed when it
// cannot be had or holds no pixels, PageInUse with an open device context.
ResultCode FetchPage(Image& image, std::int32_t index, Page*& page) {
    page = GetPage(image, index);
    if (!page) return Failed;
    if (page->InUse()) return PageInUse;
    return HoldsPixels(*page) ? kOk : Failed;
}

std::int32_t TVX_STDCALL GoOn(std::int32_t, std::uint32_t, void*) { return 1; }

}  // namespace

ResultCode Composition::Open(ImageLibrary& library, const PageTarget& destination, const PageTarget& source,
                             bool argumentsValid, SelfSource self) {
    Image* images[2] = {};
    const PageTarget targets[2] = {destination, source};
    ResultCode result = OpenPageCalls(library, targets, 2, argumentsValid, images);
    if (result != kOk) return result;
    Page* sourcePage = nullptr;
    result = FetchPage(*images[0], destination.page, destination_);
    if (result == kOk) result = FetchPage(*images[1], source.page, sourcePage);
    if (result != kOk) return result;
    image_ = images[0];
    source_ = sourcePage;

    const bool samePage = sourcePage == destination_;
    const bool convertDestination = destination_->format != kRgb24;
    // A page that is its own source is converted once, as the destination.
    const bool convertSource = !samePage && sourcePage->format != kRgb24;
    const bool copySource = samePage && self == SelfSource::Copied;
    if ((convertDestination || convertSource || copySource) && scratch_.Create() != kOk) return OutOfMemory;

    ProgressMeter& meter = image_->meter;
    const std::uint32_t steps = 1u + convertDestination + convertSource;
    if (!meter.Start(nullptr, steps)) return Fail(Cancelled);
    std::uint32_t done = 0;
    if (convertDestination) {
        result = ConvertPage(*destination_, *scratch_, kRgb24, &StageCallback, &meter);
        if (result == kOk && !meter.Advance(++done)) result = Cancelled;
        if (result != kOk) return Fail(result);
        SwapPages(*destination_, *scratch_);
        ClearPage(*scratch_);
    }
    if (convertSource) {
        result = ConvertPage(*sourcePage, *scratch_, kRgb24, &StageCallback, &meter);
        if (result == kOk && !meter.Advance(++done)) result = Cancelled;
        if (result != kOk) return Fail(result);
        source_ = &*scratch_;
    }
    if (copySource) {
        // The copy is a plain block copy and reports nothing of its own.
        result = DuplicatePage(*destination_, *scratch_, &GoOn, nullptr);
        if (result != kOk) return Fail(result);
        source_ = &*scratch_;
    }
    return kOk;
}

ResultCode Composition::Fail(ResultCode result) {
    image_->meter.Finish(false);
    return result;
}

ResultCode Composition::Finish(ResultCode result) {
    image_->meter.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
