/*
 * Gives the skew of one page in degrees, measuring Gray8 pixels directly and other formats through
 * a temporary Gray8 page.
 */
#include "colour/convert/convert_page.h"
#include "geometry/rotate/detect_skew.h"

namespace tvx {

ResultCode MeasurePageSkew(const Page& page, ProgressFunction progress, void* context, double& degrees) {
    degrees = 0.0;
    if (page.format == kGray8) {
        if (!progress(1, 1, context)) return Cancelled;
        const ResultCode measured = DetectSkew(page.Width(), page.Height(), page.bits, page.stride, degrees);
        if (measured != kOk) return measured;
        // A refusal here returns Cancelled although degrees may already hold the angle, so callers
        // must go by the result code.
        return progress(2, 1, context) && progress(3, 1, context) ? kOk : Cancelled;
    }
    Page grey;
    const ResultCode converted = ConvertPage(page, grey, kGray8, progress, context);
    if (converted != kOk) return converted;
    return DetectSkew(grey.Width(), grey.Height(), grey.bits, grey.stride, degrees);
}

}  // namespace tvx
