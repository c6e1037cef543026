// TVX_ROP3Combine: combines a rectangle of a destination page with the
// rectangles of a source and a pattern page, each optional, by one of the
// 256 ternary raster operations. The destination becomes Rgb24 for good;
// source and pattern pages of other formats are read through Rgb24 copies.
#include "colour/convert/convert_page.h"
#include "compose/rop/rop_kernels.h"
#include "model/image.h"
#include "model/page_operation.h"

namespace tvx {

namespace {

// A page the call names: its index in range, the page at hand (decoded if
// it was still in its file), holding pixels and free of a device context.
ResultCode FetchPage(Image& image, std::int32_t index, Page*& page) {
    page = nullptr;
    if (index < 0 || index >= image.PageCount()) return InvalidArgument;
    Page* fetched = GetPage(image, index);
    if (!fetched) return Failed;
    if (fetched->InUse()) return PageInUse;
    if (!HoldsPixels(*fetched)) return Failed;
    page = fetched;
    return kOk;
}

std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::uint32_t Min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// Cuts a rectangle (its corner known to be at 0 or more) to a page from
// above: the corner to the last column and row, the size to what is left
// from there. The size is unsigned, so a negative one takes all that is
// left. False for a page without rows, where no rectangle fits.
bool FitInto(const Page& page, std::int32_t& x, std::int32_t& y, std::uint32_t& width, std::uint32_t& height) {
    const std::int32_t pageWidth = page.Width(), pageHeight = page.Height();
    if (pageWidth < 1 || pageHeight < 1) return false;
    x = Min(x, pageWidth - 1);
    y = Min(y, pageHeight - 1);
    width = Min(width, static_cast<std::uint32_t>(pageWidth - x));
    height = Min(height, static_cast<std::uint32_t>(pageHeight - y));
    return true;
}

}  // namespace

ResultCode ImageLibrary::ROP3Combine(ImageHandle handle, std::int32_t pageIndex, std::int32_t x, std::int32_t y,
                                     std::int32_t width, std::int32_t height, ImageHandle sourceHandle,
                                     std::int32_t sourcePage, std::int32_t sourceX, std::int32_t sourceY,
                                     ImageHandle patternHandle, std::int32_t patternPage, std::int32_t patternX,
                                     std::int32_t patternY, TableColour colour, std::int32_t code) {
    Image* image = nullptr;
    Image* sourceImage = nullptr;
    Image* patternImage = nullptr;
    {
        // A source or pattern handle the library does not hold means none.
        SyncScope sync(*this);
        if (sync.Refused()) return Busy;
        const auto find = [this](ImageHandle h) {
            const std::int32_t index = FindImage(h);
            return index >= 0 ? ImageAt(index) : nullptr;
        };
        image = find(handle);
        sourceImage = find(sourceHandle);
        patternImage = find(patternHandle);
    }
    if (!image) return InvalidArgument;
    // Clamping works from above only: a rectangle that starts before a page
    // or has no extent is refused before any page is fetched.
    if (x < 0 || y < 0 || sourceX < 0 || sourceY < 0 || patternX < 0 || patternY < 0 || width == 0 || height == 0)
        return InvalidArgument;

    Page* page = nullptr;
    Page* source = nullptr;
    Page* pattern = nullptr;
    ResultCode result = FetchPage(*image, pageIndex, page);
    if (result == kOk && sourceImage) result = FetchPage(*sourceImage, sourcePage, source);
    if (result == kOk && patternImage) result = FetchPage(*patternImage, patternPage, pattern);
    if (result != kOk) return result;

    std::uint32_t columns = static_cast<std::uint32_t>(width), rows = static_cast<std::uint32_t>(height);
    bool fits = FitInto(*page, x, y, columns, rows);
    if (fits && source) fits = FitInto(*source, sourceX, sourceY, columns, rows);
    if (fits && pattern) fits = FitInto(*pattern, patternX, patternY, columns, rows);
    if (!fits) return InvalidArgument;

    // An operand on the destination page is read from it once it is
    // converted; a pattern on the source page shares the source's copy.
    const bool convertPage = page->format != kRgb24;
    const bool convertSource = source && source != page && source->format != kRgb24;
    const bool convertPattern = pattern && pattern != page && pattern != source && pattern->format != kRgb24;
    ProgressMeter& meter = image->meter;
    const std::uint32_t steps = 1u + convertPage + convertSource + convertPattern;
    if (!meter.Start(nullptr, steps)) {
        meter.Finish(false);
        return Cancelled;
    }
    std::uint32_t stepsDone = 0;
    const auto converted = [&](const Page& from, Page& into) {
        ResultCode r = ConvertPage(from, into, kRgb24, &StageCallback, &meter);
        if (r == kOk && !meter.Advance(++stepsDone)) r = Cancelled;
        return r;
    };
    if (convertPage) {
        // The page stays Rgb24 from here on, whatever follows.
        Page scratch;
        result = ConvertPage(*page, scratch, kRgb24, &StageCallback, &meter);
        if (result == kOk) SwapPages(*page, scratch);
        if (result == kOk && !meter.Advance(++stepsDone)) result = Cancelled;
    }
    Page sourceCopy, patternCopy;
    const Page* sourceRead = source;
    const Page* patternRead = pattern == source ? sourceRead : pattern;
    if (result == kOk && convertSource) {
        result = converted(*source, sourceCopy);
        sourceRead = &sourceCopy;
        if (pattern == source) patternRead = &sourceCopy;
    }
    if (result == kOk && convertPattern) {
        result = converted(*pattern, patternCopy);
        patternRead = &patternCopy;
    }
    if (result == kOk) {
        const PageRect area{x, y, static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows)};
        result = CombineRgb24(page, area, RopOperand{sourceRead, sourceX, sourceY},
                              RopOperand{patternRead, patternX, patternY}, colour,
                              static_cast<std::uint32_t>(code), &StageCallback, &meter);
    }
    meter.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
