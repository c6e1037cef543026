// The colour steps of `tvx convert`: grey, inversion, channel swaps, colour
// replacement and the smallest pixel format for each page.
#include <cstdlib>
#include <cstring>
#include <string>

#include "steps/convert_step.h"
#include "tvx.h"

namespace tvxtool {

namespace {

TVX_RESULT ApplyGray(StepContext& context, const char*) { return TVX_ToGrayscale(context.image, context.page); }

TVX_RESULT ApplyInvert(StepContext& context, const char*) { return TVX_Invert(context.image, context.page); }

TVX_RESULT ApplyMinimize(StepContext& context, const char*) {
    const TVX_RESULT result = TVX_MinimizeMemoryUsage(context.image, context.page);
    // The count of colours of the last page is of no use to the conversion.
    return TVX_FAILED(result) ? result : 0;
}

TVX_RESULT ApplySwap(StepContext& context, const char* argument) {
    if (!argument || std::strlen(argument) != 1 || argument[0] < '1' || argument[0] > '5') {
        context.error = "the code must be 1 to 5";
        return kStepUsage;
    }
    return TVX_SwapColors(context.image, context.page, argument[0] - '0');
}

// Six hex digits RRGGBB as a Windows colour value (red in the low byte).
bool ParseColour(const std::string& text, uint32_t* colour) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (!std::strchr("0123456789abcdefABCDEF", c)) return false;
    const auto rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    *colour = (rgb >> 16) | (rgb & 0x00FF00u) | ((rgb & 0xFFu) << 16);
    return true;
}

// A palette page that does not hold the old colour has nothing to replace:
// over every page, each page is asked on its own and such pages pass.
TVX_RESULT ApplyReplace(StepContext& context, const char* argument) {
    const std::string text = argument ? argument : "";
    const size_t colon = text.find(':');
    uint32_t from = 0, to = 0;
    if (colon == std::string::npos || !ParseColour(text.substr(0, colon), &from) ||
        !ParseColour(text.substr(colon + 1), &to)) {
        context.error = "expected two colours as RRGGBB:RRGGBB in hex";
        return kStepUsage;
    }
    if (context.page >= 0) return TVX_ReplaceColor(context.image, context.page, from, to);
    const TVX_RESULT pages = TVX_GetPagesCount(context.image);
    if (TVX_FAILED(pages)) return pages;
    for (int32_t page = 0; page < pages; ++page) {
        const TVX_RESULT result = TVX_ReplaceColor(context.image, page, from, to);
        if (TVX_FAILED(result) && result != TVX_INVALID_ARGUMENT) return result;
    }
    return 0;
}

const StepRegistration kColourSteps({
    {"--gray", nullptr, "make the pages 8-bit grey", &ApplyGray},
    {"--invert", nullptr, "invert the colours (palette pages: their colour tables)", &ApplyInvert},
    {"--swap", "CODE", "permute the channels: 2 red/blue, 1 blue/green, 4 green/red, 3 and 5 rotate", &ApplySwap},
    {"--replace", "RRGGBB:RRGGBB", "replace a colour by another (palette pages: the last entry holding it)",
     &ApplyReplace},
    {"--minimize", nullptr, "store each page in the smallest pixel format that holds its colours", &ApplyMinimize},
});

}  // namespace

}  // namespace tvxtool
