// The opening shared by TVX_Place and TVX_Tile: both images looked up in one
// bracket, both pages fetched and checked, the destination's meter started,
// and both pages brought to Rgb24.
//
//   Composition pages;
//   ResultCode result = pages.Open(library, destination, source, argumentsValid, SelfSource::Direct);
//   if (result != kOk) return result;
//   return pages.Finish(SomeKernel(pages.Destination(), pages.Source(), ..., pages.Progress(), pages.Context()));
#pragma once

#include <cstdint>

#include "model/page_operation.h"

namespace tvx {

// What a call needs when its source page is its destination page.
enum class SelfSource {
    Direct,  // the kernel reads the page it writes (it handles the overlap)
    Copied,  // the kernel reads a copy made before it starts
};

class Composition {
public:
    Composition() = default;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // In this order: the images and page indexes (Busy, InvalidArgument);
    // the destination page, then the source page (Failed when it cannot be
    // had or holds no pixels, PageInUse with an open device context); the
    // destination image's meter started with one step for the kernel and one
    // for each page converted (a refusal: Cancelled); the destination
    // converted to Rgb24 for good, the source read through an Rgb24 copy and
    // left as it is. kOk leaves the meter running for the kernel; any
    // failure has finished it already.
    ResultCode Open(ImageLibrary& library, const PageTarget& destination, const PageTarget& source,
                    bool argumentsValid, SelfSource self);

    Page& Destination() const { return *destination_; }
    const Page& Source() const { return *source_; }
    ProgressFunction Progress() const { return &StageCallback; }
    void* Context() const { return &image_->meter; }

    // Ends the call with the kernel's result: phase 3 for a success, phase 4
    // for a failure or a cancellation.
    ResultCode Finish(ResultCode result);

private:
    ResultCode Fail(ResultCode result);

    Image* image_ = nullptr;
    Page* destination_ = nullptr;
    const Page* source_ = nullptr;
    ScratchPage scratch_;
};

}  // namespace tvx
