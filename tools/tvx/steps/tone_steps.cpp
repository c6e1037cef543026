// Tone steps of `tvx convert`:
//   --brightness N       add N to every channel (clamped to -255..255)
//   --contrast N[,G,B]   contrast, one amount for every channel or red,green,blue
//   --autocontrast       stretch each channel's range to 0..255
//   --gamma G[,G,B]      gamma above 0, one for every channel or red,green,blue
//   --balance R,G,B      add an offset per channel
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

// Comma-separated numbers, at most `most`: the number of values read, or 0
// when the text does not parse (an empty item, a space, a value out of range).
template <typename Number, typename Parse>
int ParseList(const char* text, Number* values, int most, Parse parse) {
    if (!text) return 0;
    for (int n = 0; n < most;) {
        if (std::isspace(static_cast<unsigned char>(*text))) return 0;
        char* end = nullptr;
        errno = 0;
        if (!parse(text, &end, values[n]) || errno == ERANGE) return 0;
        ++n;
        if (*end == '\0') return n;
        if (*end != ',') return 0;
        text = end + 1;
    }
    return 0;
}

bool ParseInteger(const char* p, char** end, int32_t& value) {
    const long v = std::strtol(p, end, 10);
    if (*end == p || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseReal(const char* p, char** end, double& value) {
    value = std::strtod(p, end);
    return *end != p;
}

TVX_RESULT ApplyBrightness(StepContext& context, const char* argument) {
    int32_t offset = 0;
    if (ParseList(argument, &offset, 1, ParseInteger) != 1) {
        context.error = "the offset is a whole number (-255 to 255; beyond acts as the end)";
        return kStepUsage;
    }
    return TVX_Filter_Brightness(context.image, context.page, offset);
}

TVX_RESULT ApplyContrast(StepContext& context, const char* argument) {
    int32_t amounts[3] = {};
    const int n = ParseList(argument, amounts, 3, ParseInteger);
    if (n != 1 && n != 3) {
        context.error = "the amount is one whole number or three (red,green,blue), -255 to 255";
        return kStepUsage;
    }
    if (n == 1) amounts[1] = amounts[2] = amounts[0];
    return TVX_Filter_Contrast(context.image, context.page, amounts[0], amounts[1], amounts[2]);
}

TVX_RESULT ApplyAutoContrast(StepContext& context, const char*) {
    return TVX_Filter_AutoContrast(context.image, context.page);
}

TVX_RESULT ApplyGamma(StepContext& context, const char* argument) {
    double gammas[3] = {};
    const int n = ParseList(argument, gammas, 3, ParseReal);
    if (n == 1) gammas[1] = gammas[2] = gammas[0];
    // Infinity is a gamma (every level above 0 becomes white); NaN is not.
    const bool valid = (n == 1 || n == 3) && gammas[0] > 0 && gammas[1] > 0 && gammas[2] > 0;
    if (!valid) {
        context.error = "the gamma is one number above 0 or three (red,green,blue)";
        return kStepUsage;
    }
    return TVX_Filter_GammaCorrection(context.image, context.page, gammas[0], gammas[1], gammas[2]);
}

TVX_RESULT ApplyBalance(StepContext& context, const char* argument) {
    int32_t offsets[3] = {};
    if (ParseList(argument, offsets, 3, ParseInteger) != 3) {
        context.error = "the offsets are three whole numbers, red,green,blue (-255 to 255)";
        return kStepUsage;
    }
    return TVX_Filter_ColorBalance(context.image, context.page, offsets[0], offsets[1], offsets[2]);
}

const StepRegistration kToneSteps({
    {"--brightness", "N", "add N to every channel (-255 to 255)", &ApplyBrightness},
    {"--contrast", "N[,G,B]", "contrast of every channel or of red,green,blue (-255 to 255; below 0 less)",
     &ApplyContrast},
    {"--autocontrast", nullptr, "stretch each channel's range of values to 0..255", &ApplyAutoContrast},
    {"--gamma", "G[,G,B]", "gamma of every channel or of red,green,blue, above 0 (above 1 lightens)", &ApplyGamma},
    {"--balance", "R,G,B", "add an offset to each channel (-255 to 255)", &ApplyBalance},
});

}  // namespace

}  // namespace tvxtool
