// Free rotation, shear and deskew steps of `tvx convert`:
//
//   --rotate-free DEG[:smooth][,RRGGBB]   rotate anticlockwise by DEG degrees
//   --shear DEG,h|v[:smooth][,RRGGBB]     shear rows (h) or columns (v)
//   --deskew [RRGGBB]                     measure the text's slant, level it
//
// DEG is a decimal number of degrees with up to three decimals; ":smooth"
// blends (the page becomes 24-bit); the background RRGGBB (hex, red first)
// fills what the picture no longer covers and is white when not given.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;

// "-12.5" -> -12500. False for anything but an optional sign, digits and up
// to three decimals, or a value beyond 32 bits.
bool ParseThousandths(const std::string& text, int32_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
    int64_t whole = 0;
    int digits = 0, decimals = 0;
    int64_t fraction = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > 3000000) return false;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            if (++decimals > 3) return false;
            fraction = fraction * 10 + (text[i] - '0');
        }
    }
    if (i != text.size() || digits + decimals == 0) return false;
    for (int d = decimals; d < 3; ++d) fraction *= 10;
    int64_t thousandths = whole * 1000 + fraction;
    if (negative) thousandths = -thousandths;
    if (thousandths < INT32_MIN || thousandths > INT32_MAX) return false;
    value = static_cast<int32_t>(thousandths);
    return true;
}

// "RRGGBB" -> a Windows colour value (red in the lowest byte).
bool ParseColour(const std::string& text, uint32_t& colour) {
    if (text.size() != 6) return false;
    uint32_t rgb = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        rgb = rgb << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    colour = (rgb >> 16) | (rgb & 0xFF00u) | (rgb & 0xFFu) << 16;
    return true;
}

bool IsColourWord(const char* word) {
    uint32_t colour;
    return ParseColour(word, colour);
}

// The tail "[:smooth][,RRGGBB]" of an argument.
bool ParseModeAndColour(std::string rest, int32_t& mode, uint32_t& colour) {
    mode = 0;
    colour = kWhite;
    if (rest.compare(0, 7, ":smooth") == 0) {
        mode = 1;
        rest.erase(0, 7);
    }
    if (rest.empty()) return true;
    return rest[0] == ',' && ParseColour(rest.substr(1), colour);
}

TVX_RESULT ApplyRotateFree(StepContext& context, const char* argument) {
    const std::string text = argument;
    const size_t end = text.find_first_of(":,");
    int32_t angle = 0, mode = 0;
    uint32_t colour = 0;
    if (!ParseThousandths(text.substr(0, end), angle) ||
        !ParseModeAndColour(end == std::string::npos ? "" : text.substr(end), mode, colour)) {
        context.error = "expected DEG[:smooth][,RRGGBB], such as 12.5 or -3:smooth,000000";
        return kStepUsage;
    }
    return TVX_FreeRotate(context.image, context.page, angle, colour, mode);
}

TVX_RESULT ApplyShear(StepContext& context, const char* argument) {
    const std::string text = argument;
    const size_t comma = text.find(',');
    int32_t angle = 0, mode = 0;
    uint32_t colour = 0;
    const bool parsed = comma != std::string::npos && ParseThousandths(text.substr(0, comma), angle) &&
                        comma + 1 < text.size() && (text[comma + 1] == 'h' || text[comma + 1] == 'v') &&
                        ParseModeAndColour(text.substr(comma + 2), mode, colour);
    if (!parsed) {
        context.error = "expected DEG,h|v[:smooth][,RRGGBB], such as 20,h or -10,v:smooth";
        return kStepUsage;
    }
    if (angle < -45000 || angle > 45000) {
        context.error = "the shear angle must lie within -45 and 45 degrees";
        return kStepUsage;
    }
    // Direction 0 moves columns (vertical), any other rows (horizontal).
    return TVX_Shear(context.image, context.page, angle, text[comma + 1] == 'h' ? 1 : 0, colour, mode);
}

TVX_RESULT ApplyDeskew(StepContext& context, const char*) {
    uint32_t colour = kWhite;
    if (const char* word = context.TakeWordIf(&IsColourWord)) ParseColour(word, colour);
    const TVX_RESULT count = TVX_GetPagesCount(context.image);
    if (TVX_FAILED(count)) return count;
    const int32_t first = context.page < 0 ? 0 : context.page;
    const int32_t last = context.page < 0 ? count - 1 : context.page;
    for (int32_t page = first; page <= last; ++page) {
        double degrees = 0;
        TVX_RESULT result = TVX_MeasureSkew(context.image, page, &degrees);
        if (TVX_FAILED(result)) return result;
        std::printf("page %d: text rises %.6g degrees%s\n", page + 1, degrees, degrees == 0 ? ", left as it is" : "");
        result = TVX_Filter_Deskew(context.image, page, colour);
        if (TVX_FAILED(result)) return result;
    }
    return 0;
}

const StepRegistration kRotationSteps({
    {"--rotate-free", "DEG[:smooth][,RRGGBB]",
     "rotate anticlockwise by DEG degrees (background RRGGBB, white if not given; smooth: blended, 24-bit)",
     &ApplyRotateFree},
    {"--shear", "DEG,h|v[:smooth][,RRGGBB]",
     "shift rows (h) or columns (v) by tan(DEG) pixels each, -45 <= DEG <= 45", &ApplyShear},
    {"--deskew", nullptr,
     "[RRGGBB]: measure the slant of the text lines, print it and level the page (24-bit afterwards)",
     &ApplyDeskew},
});

}  // namespace

}  // namespace tvxtool
