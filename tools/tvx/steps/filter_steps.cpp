// The neighbourhood filter steps of `tvx convert`: the built-in and custom
// convolutions, dust and scratch removal, median, despeckle and mosaic.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "steps/convert_step.h"
#include "tvx.h"

namespace tvxtool {

namespace {

// The built-in filters of TVX_StandardFilter, by name.
const char* const kFilterNames[] = {"blur",          "gauss",  "sharpen",     "strong-sharpen", "diagonal-edges",
                                    "edges4",        "edges8", "edge-detail", "emboss"};

// A whole signed 32-bit number, all of `text`.
bool ParseNumber(const std::string& text, int32_t* value) {
    // strtoll would skip leading blanks, so the first character is checked here: "-5" and "+5"
    // pass, " 5" and an empty text do not.
    if (text.empty() || (text[0] != '-' && text[0] != '+' && (text[0] < '0' || text[0] > '9'))) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // A lone "-" is caught by the end pointer, which then stays on the sign. The range test
    // matters because the parse is wider than the result: 3000000000 parses but does not fit 32
    // bits.
    if (errno || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// Numbers separated by `separator`, all of `text`.
bool ParseList(const std::string& text, char separator, std::vector<int32_t>* values) {
    values->clear();
    // Each round parses the piece up to the next separator. Empty pieces fail in ParseNumber, so
    // "1,,2", "1," and an empty text are refused, and success means at least one value. After a
    // failure the list may hold the values read so far.
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        int32_t value = 0;
        if (!ParseNumber(text.substr(start, end == std::string::npos ? std::string::npos : end - start), &value))
            return false;
        values->push_back(value);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

TVX_RESULT ApplyFilter(StepContext& context, const char* argument) {
    // The index of the name is the filter id given to the library, from 0 for blur to 8 for
    // emboss. The order of kFilterNames therefore matters: a name inserted in the middle would
    // shift the ids after it. The error text below and the --help entry repeat the names.
    for (int32_t id = 0; id < static_cast<int32_t>(sizeof kFilterNames / sizeof kFilterNames[0]); ++id)
        if (!std::strcmp(argument, kFilterNames[id])) return TVX_StandardFilter(context.image, context.page, id);
    context.error =
        "the filter is blur, gauss, sharpen, strong-sharpen, diagonal-edges, edges4, edges8, edge-detail or emboss";
    return kStepUsage;
}

// "N:w,w,...:divisor:bias" with N x N weights, row by row.
TVX_RESULT ApplyConvolve(StepContext& context, const char* argument) {
    const std::string text = argument;
    std::vector<std::string> parts;
    // Splits at each colon and keeps empty pieces, so the count of parts shows whether the shape
    // is right: "3:1,1,1:9" gives three parts and is refused below.
    for (size_t start = 0;;) {
        const size_t end = text.find(':', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    int32_t size = 0, divisor = 0, bias = 0;
    std::vector<int32_t> weights;
    // The count is tested first, since the tests after it index the parts. The limit of 1000 also
    // keeps size * size, at most 1000000, within an int for the message below.
    if (parts.size() != 4 || !ParseNumber(parts[0], &size) || size < 1 || size > 1000 ||
        !ParseList(parts[1], ',', &weights) || !ParseNumber(parts[2], &divisor) || !ParseNumber(parts[3], &bias)) {
        context.error = "expected N:w,w,...:DIVISOR:BIAS with N from 1 to 1000 and N x N whole weights, row by row";
        return kStepUsage;
    }
    // The library gets a bare pointer and the size, not the number of weights, so the list must
    // match exactly: size 3 needs 9 weights. A shorter list would have it read past the end.
    if (weights.size() != static_cast<size_t>(size) * static_cast<size_t>(size)) {
        context.error = "a matrix of size " + std::to_string(size) + " has " + std::to_string(size * size) +
                        " weights, not " + std::to_string(weights.size());
        return kStepUsage;
    }
    // The sum of the weighted values is divided by this number. Negative divisors are let through.
    if (divisor == 0) {
        context.error = "the divisor must not be 0";
        return kStepUsage;
    }
    return TVX_CustomFilter(context.image, context.page, size, weights.data(), divisor, bias);
}

// The range is tested only once the number has parsed. An out-of-range number is still stored, so
// "201" leaves 201 in `radius` and returns false; callers must go by the return value.
bool ParseRadius(const std::string& text, int32_t* radius) {
    return ParseNumber(text, radius) && *radius >= 1 && *radius <= 200;
}

TVX_RESULT ApplyMedian(StepContext& context, const char* argument) {
    int32_t radius = 0;
    if (!ParseRadius(argument, &radius)) {
        context.error = "the radius is 1 to 200";
        return kStepUsage;
    }
    return TVX_Filter_Median(context.image, context.page, radius);
}

// Registered without an argument shape, so the argument is ignored.
TVX_RESULT ApplyDespeckle(StepContext& context, const char*) {
    return TVX_Filter_Despeckle(context.image, context.page);
}

// "R,T": radius 1 to 200, threshold 0 to 255.
TVX_RESULT ApplyDust(StepContext& context, const char* argument) {
    std::vector<int32_t> values;
    // The count is checked before the values are indexed. "5,40" becomes radius 5 and threshold
    // 40.
    if (!ParseList(argument, ',', &values) || values.size() != 2 || values[0] < 1 || values[0] > 200 ||
        values[1] < 0 || values[1] > 255) {
        context.error = "expected RADIUS,THRESHOLD with the radius 1 to 200 and the threshold 0 to 255";
        return kStepUsage;
    }
    return TVX_Filter_DustScratch(context.image, context.page, values[0], values[1]);
}

// "W,H" or "W,H:average".
TVX_RESULT ApplyMosaic(StepContext& context, const char* argument) {
    std::string text = argument;
    const std::string average = ":average";
    // The text must be longer than the suffix, so the comparison cannot start before its beginning
    // and a bare ":average" is left to fail as a list.
    const bool averaging =
        text.size() > average.size() && text.compare(text.size() - average.size(), average.size(), average) == 0;
    // "8,8:average" has 11 characters and loses 8, leaving "8,8". A different suffix stays in
    // place and makes ParseList fail on the second number.
    if (averaging) text.resize(text.size() - average.size());
    std::vector<int32_t> cells;
    if (!ParseList(text, ',', &cells) || cells.size() != 2 || cells[0] < 1 || cells[1] < 1) {
        context.error = "expected WIDTH,HEIGHT of the cells in pixels (from 1), then :average to average them";
        return kStepUsage;
    }
    return TVX_Filter_Mosaic(context.image, context.page, cells[0], cells[1], averaging ? 1 : 0);
}

// The object is never read: its constructor adds these entries to the shared table during static
// initialisation. Their order here is their order in that table. A nullptr shape marks a step that
// takes no argument.
const StepRegistration kFilterSteps({
    {"--filter", "NAME",
     "convolve with a built-in 3 x 3 matrix: blur, gauss, sharpen, strong-sharpen, diagonal-edges, edges4, edges8, "
     "edge-detail, emboss (pages become 24-bit)",
     &ApplyFilter},
    {"--convolve", "N:w,...:DIV:BIAS",
     "convolve with an N x N matrix given row by row: sum / DIV + BIAS per channel (pages become 24-bit)",
     &ApplyConvolve},
    {"--median", "R", "replace each channel by the order value of the (2R + 1)^2 square around it (24-bit)",
     &ApplyMedian},
    {"--despeckle", nullptr, "replace values more than 32 from the order value of their 3 x 3 square (24-bit)",
     &ApplyDespeckle},
    {"--dust", "R,T", "replace values more than T from the order value of their (2R + 1)^2 square (24-bit)",
     &ApplyDust},
    {"--mosaic", "W,H[:average]", "paint cells of W x H pixels with a sample of each, or with its mean colour",
     &ApplyMosaic},
});

}  // namespace

}  // namespace tvxtool
