// Steps of tvx convert that set how the pages are written: the compression
// code and level (or quality) and interlacing, as the output format defines
// them.
#include <cstdlib>
#include <cstring>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

// The pages a step works on: the one converted, or every page.
template <typename Apply>
TVX_RESULT ForEachPage(StepContext& context, Apply apply) {
    // The count is read even when a single page is converted, so an image that cannot give its
    // page count fails here before any page is touched.
    const int32_t count = TVX_GetPagesCount(context.image);
    if (TVX_FAILED(count)) return count;
    // context.page counts from 0 and is negative when every page is meant. With -1 and 4 pages the
    // loop runs from 0 to 3; with 2 it runs for page 2 alone. For every page of an image with a
    // count of 0, last is -1, so nothing runs and 0 is returned.
    const int32_t first = context.page >= 0 ? context.page : 0;
    const int32_t last = context.page >= 0 ? context.page : count - 1;
    for (int32_t page = first; page <= last; ++page) {
        const TVX_RESULT result = apply(page);
        // The first failure ends the loop, and nothing here takes back what was set on the pages
        // before it.
        if (TVX_FAILED(result)) return result;
    }
    return 0;
}

TVX_RESULT ApplyLevel(StepContext& context, const char* argument) {
    char* end = nullptr;
    const long level = std::strtol(argument, &end, 10);
    // An empty text leaves end on its terminator, so only the test of the first character catches
    // it. A number too large for long is clamped by strtol and still fails the limit of 100.
    if (!*argument || *end != '\0' || level < 0 || level > 100) {
        context.error = "the level is a number from 0 to 100 (PNG: zlib level 0..9; JPEG: quality 1..100)";
        return kStepUsage;
    }
    // The level goes with the page's compression code, which stays as it is.
    return ForEachPage(context, [&](int32_t page) {
        int32_t compression = 0;
        // A page whose code cannot be read gets code 0 and does not fail the step.
        if (TVX_FAILED(TVX_GetCompression(context.image, page, &compression))) compression = 0;
        return TVX_SetCompression(context.image, page, compression, static_cast<int32_t>(level));
    });
}

TVX_RESULT ApplyCompression(StepContext& context, const char* argument) {
    char* end = nullptr;
    const long code = std::strtol(argument, &end, 10);
    long level = 0;
    bool ok = *argument && code >= 0 && code <= 65535;
    // "7:85" gives code 7 and level 85, while "8" alone keeps level 0. In "8:" nothing follows the
    // colon, and the test of *text rejects it.
    if (ok && *end == ':') {
        const char* text = end + 1;
        level = std::strtol(text, &end, 10);
        ok = *text && level >= 0 && level <= 100;
    }
    if (!ok || *end != '\0') {
        context.error = "expected CODE[:LEVEL], the output format's compression code (TIFF: 0 its default, 1 none, "
                        "3 G3, 4 G4, 5 LZW, 7 JPEG, 8 Deflate, 32773 PackBits) and a level 0..100 as --level";
        return kStepUsage;
    }
    return ForEachPage(context, [&](int32_t page) {
        return TVX_SetCompression(context.image, page, static_cast<int32_t>(code), static_cast<int32_t>(level));
    });
}

TVX_RESULT ApplyInterlace(StepContext& context, const char* argument) {
    // Comparing the whole text leaves just "0" and "1", so the subtraction below yields exactly 0
    // or 1.
    if (std::strcmp(argument, "0") != 0 && std::strcmp(argument, "1") != 0) {
        context.error = "1 writes interlaced (PNG Adam7, progressive JPEG), 0 not";
        return kStepUsage;
    }
    return TVX_SetInterlaced(context.image, context.page, argument[0] - '0');
}

const StepRegistration kFormatSteps({
    {"--level", "N",
     "compression level or quality of the output format (PNG, TIFF Deflate: zlib level 0..9; JPEG, TIFF JPEG: "
     "quality 1..100)",
     &ApplyLevel},
    {"--compress", "CODE[:LEVEL]",
     "compression code of the output format and its level (default 0; TIFF: 1 none, 3 G3, 4 G4, 5 LZW, 7 JPEG, "
     "8 Deflate, 32773 PackBits, 0 the default)",
     &ApplyCompression},
    {"--interlace", "0|1", "write interlaced (PNG Adam7, progressive JPEG) or not", &ApplyInterlace},
});

}  // namespace

}  // namespace tvxtool
