// The scaling step of tvx convert:
//   --scale WxH[:nearest|:linear]   every page to W x H pixels
//   --scale P%[:nearest|:linear]    every page to P percent of its own size
// Linear filtering is the default; nearest pixel keeps the page's format.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "steps/convert_step.h"

namespace tvxtool {

namespace {

constexpr int32_t kNearest = 0, kLinear = 1;

// A whole number from 1 to 2147483647, digits only.
bool ParseSide(const std::string& text, int32_t* value) {
    if (text.empty() || text.size() > 10) return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 0x7FFFFFFF) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// A positive decimal number: digits with at most one point.
bool ParsePercent(const std::string& text, double* value) {
    if (text.empty() || text.size() > 20) return false;
    int points = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    if (points > 1 || digits == 0) return false;
    *value = std::strtod(text.c_str(), nullptr);
    return *value > 0.0;
}

// P percent of a side, to the nearest pixel and at least 1; false when it
// does not fit.
bool PercentOf(int32_t side, double percent, int32_t* result) {
    const double scaled = std::floor(side * percent / 100.0 + 0.5);
    if (scaled > 2147483647.0) return false;
    *result = scaled < 1.0 ? 1 : static_cast<int32_t>(scaled);
    return true;
}

TVX_RESULT ApplyScale(StepContext& context, const char* argument) {
    std::string size = argument;
    int32_t method = kLinear;
    const size_t colon = size.find(':');
    if (colon != std::string::npos) {
        const std::string name = size.substr(colon + 1);
        size.resize(colon);
        if (name == "nearest") {
            method = kNearest;
        } else if (name != "linear") {
            context.error = "the method is nearest or linear, not '" + name + "'";
            return kStepUsage;
        }
    }
    if (!size.empty() && size.back() == '%') {
        double percent = 0;
        if (!ParsePercent(size.substr(0, size.size() - 1), &percent)) {
            context.error = "the percentage is a number above 0, such as 50% or 12.5%";
            return kStepUsage;
        }
        // Each page by its own size.
        const int32_t first = context.page >= 0 ? context.page : 0;
        const int32_t last = context.page >= 0 ? context.page : TVX_GetPagesCount(context.image) - 1;
        for (int32_t page = first; page <= last; ++page) {
            const TVX_RESULT w = TVX_GetPageWidth(context.image, page), h = TVX_GetPageHeight(context.image, page);
            if (TVX_FAILED(w)) return w;
            if (TVX_FAILED(h)) return h;
            int32_t width = 0, height = 0;
            if (!PercentOf(w, percent, &width) || !PercentOf(h, percent, &height)) {
                context.error = "page " + std::to_string(page + 1) + " would be larger than 2147483647 pixels a side";
                return kStepUsage;
            }
            const TVX_RESULT result = TVX_Scale(context.image, page, width, height, method);
            if (TVX_FAILED(result)) {
                if (context.page < 0) context.error = "page " + std::to_string(page + 1);
                return result;
            }
        }
        return 0;
    }
    const size_t x = size.find_first_of("xX");
    int32_t width = 0, height = 0;
    if (x == std::string::npos || !ParseSide(size.substr(0, x), &width) || !ParseSide(size.substr(x + 1), &height)) {
        context.error = "the size is WIDTHxHEIGHT in pixels (each at least 1) or a percentage such as 50%";
        return kStepUsage;
    }
    return TVX_Scale(context.image, context.page, width, height, method);
}

const StepRegistration kScaleSteps({
    {"--scale", "SIZE[:METHOD]",
     "resize to SIZE, WxH pixels or P% of each page's size; METHOD linear (the default, 1-bit and palette "
     "pages become 24-bit) or nearest (keeps the format)",
     &ApplyScale},
});

}  // namespace

}  // namespace tvxtool
