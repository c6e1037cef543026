// Colour reduction steps of `tvx convert`:
//   --colors N [--dither]   at most N colours (2 to 256), optionally with
//                           Floyd-Steinberg error diffusion
//   --bw [--dither]         black and white
#include <cstdlib>
#include <string>

#include "steps/convert_step.h"

namespace {

TVX_RESULT ApplyColors(tvxtool::StepContext& context, const char* argument) {
    char* end = nullptr;
    const long count = argument ? std::strtol(argument, &end, 10) : 0;
    if (!argument || *argument == '\0' || *end != '\0' || count < 2 || count > 256) {
        context.error = std::string("the colour count must be 2 to 256, not '") + (argument ? argument : "") + "'";
        return tvxtool::kStepUsage;
    }
    const int32_t dither = context.TakeFlag("--dither") ? 1 : 0;
    return TVX_ReduceColors(context.image, context.page, static_cast<int32_t>(count), dither, 0);
}

TVX_RESULT ApplyBlackAndWhite(tvxtool::StepContext& context, const char*) {
    const int32_t dither = context.TakeFlag("--dither") ? 1 : 0;
    return TVX_ReduceColors(context.image, context.page, 2, dither, 1);
}

const tvxtool::StepRegistration kReduceSteps({
    {"--colors", "N", "reduce to at most N colours, 2 to 256 (add --dither to diffuse the error)", &ApplyColors},
    {"--bw", nullptr, "reduce to black and white (add --dither to diffuse the error)", &ApplyBlackAndWhite},
});

}  // namespace
