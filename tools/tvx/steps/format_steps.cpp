// Steps of tvx convert that set how the pages are written: the compression
// level (or quality) and interlacing, as the output format defines them.
#include <cstdlib>
#include <cstring>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

// The pages a step works on: the one converted, or every page.
template <typename Apply>
TVX_RESULT ForEachPage(StepContext& context, Apply apply) {
    const int32_t count = TVX_GetPagesCount(context.image);
    if (TVX_FAILED(count)) return count;
    const int32_t first = context.page >= 0 ? context.page : 0;
    const int32_t last = context.page >= 0 ? context.page : count - 1;
    for (int32_t page = first; page <= last; ++page) {
        const TVX_RESULT result = apply(page);
        if (TVX_FAILED(result)) return result;
    }
    return 0;
}

TVX_RESULT ApplyLevel(StepContext& context, const char* argument) {
    char* end = nullptr;
    const long level = std::strtol(argument, &end, 10);
    if (!*argument || *end != '\0' || level < 0 || level > 100) {
        context.error = "the level is a number from 0 to 100 (PNG: zlib level 0..9; JPEG: quality 1..100)";
        return kStepUsage;
    }
    // The level goes with the page's compression code, which stays as it is.
    return ForEachPage(context, [&](int32_t page) {
        int32_t compression = 0;
        if (TVX_FAILED(TVX_GetCompression(context.image, page, &compression))) compression = 0;
        return TVX_SetCompression(context.image, page, compression, static_cast<int32_t>(level));
    });
}

TVX_RESULT ApplyInterlace(StepContext& context, const char* argument) {
    if (std::strcmp(argument, "0") != 0 && std::strcmp(argument, "1") != 0) {
        context.error = "1 writes interlaced (PNG Adam7, progressive JPEG), 0 not";
        return kStepUsage;
    }
    return TVX_SetInterlaced(context.image, context.page, argument[0] - '0');
}

const StepRegistration kFormatSteps({
    {"--level", "N",
     "compression level or quality of the output format (PNG: zlib level 0..9, JPEG: quality 1..100)", &ApplyLevel},
    {"--interlace", "0|1", "write interlaced (PNG Adam7, progressive JPEG) or not", &ApplyInterlace},
});

}  // namespace

}  // namespace tvxtool
