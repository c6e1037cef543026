// Steps of tvx convert for quarter turns, flips and crops.
#include <cstdlib>
#include <cstring>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

TVX_RESULT ApplyRotate(StepContext& context, const char* argument) {
    // Anticlockwise: 90 is turn 0, 180 turn 1, 270 (a quarter clockwise) turn 2.
    int32_t turn = -1;
    // The whole text has to match, so "090" or "90.0" leaves turn at -1 and ends in the usage
    // error.
    if (!std::strcmp(argument, "90")) turn = 0;
    if (!std::strcmp(argument, "180")) turn = 1;
    if (!std::strcmp(argument, "270")) turn = 2;
    if (turn < 0) {
        context.error = "the angle is 90, 180 or 270 (degrees anticlockwise)";
        return kStepUsage;
    }
    return TVX_Rotate(context.image, context.page, turn);
}

TVX_RESULT ApplyFlip(StepContext& context, const char* argument) {
    if (!std::strcmp(argument, "h")) return TVX_Flip(context.image, context.page, 0);
    if (!std::strcmp(argument, "v")) return TVX_Flip(context.image, context.page, 1);
    context.error = "h swaps left and right, v turns the page upside down";
    return kStepUsage;
}

// "X,Y,W,H": four numbers from 0 (the height from 1).
bool ParseRectangle(const char* text, int32_t values[4]) {
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        // strtol would skip leading spaces and take a sign. Asking for a digit first rules out
        // both, and also an empty item as in "1,,3,4".
        if (*p < '0' || *p > '9') return false;
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        // The first three numbers must end at a comma and the fourth at the end of the text:
        // "10,0,200,50" fills values with 10, 0, 200 and 50, while a fifth number fails.
        if (value > 0x7FFFFFFF || *end != (i < 3 ? ',' : '\0')) return false;
        values[i] = static_cast<int32_t>(value);
        // After the fourth number p points past the terminator, but the loop ends before it is
        // read.
        p = end + 1;
    }
    // Only the height has a lower limit of 1 here; a width of 0 passes on to TVX_Crop.
    return values[3] >= 1;
}

TVX_RESULT ApplyCrop(StepContext& context, const char* argument) {
    int32_t r[4] = {};
    if (!ParseRectangle(argument, r)) {
        context.error = "the rectangle is X,Y,WIDTH,HEIGHT in pixels (the height at least 1)";
        return kStepUsage;
    }
    return TVX_Crop(context.image, context.page, r[0], r[1], r[2], r[3]);
}

const StepRegistration kGeometrySteps({
    {"--rotate", "90|180|270", "turn the page anticlockwise by the angle in degrees", &ApplyRotate},
    {"--flip", "h|v", "mirror the page left to right (h) or turn it upside down (v)", &ApplyFlip},
    {"--crop", "X,Y,W,H", "keep the rectangle of W x H pixels from column X, row Y (cut to the page)", &ApplyCrop},
});

}  // namespace

}  // namespace tvxtool
