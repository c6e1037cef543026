// Steps of `tvx convert` that paint and compose pages:
//
//   --fill X,Y,W,H,RRGGBB     paint a rectangle with one colour
//   --place FILE[:PAGE],X,Y   copy a page of another file onto the page at (X, Y)
//   --tile FILE[:PAGE]        cover the page with a page of another file, repeated
//
// PAGE counts from 1 and is 1 when not given. Placing and tiling leave the
// page 24-bit.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "steps/convert_step.h"
#include "tvx.h"

namespace tvxtool {

namespace {

// A decimal number from 0 to 2^31 - 1 and nothing else.
bool ParseCount(const std::string& text, int32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    if (parsed > 0x7FFFFFFF) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Six hex digits RRGGBB as a Windows colour value (red in the low byte).
bool ParseColour(const std::string& text, uint32_t& colour) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const auto rgb = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    colour = (rgb >> 16) | (rgb & 0x00FF00u) | ((rgb & 0xFFu) << 16);
    return true;
}

// The words of "a,b,c" split at the commas.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == ',')
            words.emplace_back();
        else
            words.back().push_back(c);
    }
    return words;
}

TVX_RESULT ApplyFill(StepContext& context, const char* argument) {
    const std::vector<std::string> words = SplitAtCommas(argument);
    int32_t r[4] = {};
    uint32_t colour = 0;
    bool parsed = words.size() == 5 && ParseColour(words[4], colour);
    for (int i = 0; parsed && i < 4; ++i) parsed = ParseCount(words[static_cast<size_t>(i)], r[i]);
    if (!parsed || r[2] < 1 || r[3] < 1) {
        context.error = "expected X,Y,W,H,RRGGBB: a rectangle in pixels (W and H at least 1) and a colour in hex";
        return kStepUsage;
    }
    return TVX_Fill(context.image, context.page, r[0], r[1], r[2], r[3], colour);
}

// The page of another file that --place and --tile put on the page.
class SourcePage {
public:
    ~SourcePage() {
        if (image_) TVX_RemoveImage(image_);
    }
    // "FILE" or "FILE:PAGE" (PAGE from 1): false when PAGE is 0.
    bool Parse(const std::string& text) {
        file_ = text;
        const size_t colon = text.find_last_of(':');
        int32_t number = 0;
        if (colon != std::string::npos && ParseCount(text.substr(colon + 1), number)) {
            if (number < 1) return false;
            file_ = text.substr(0, colon);
            page_ = number - 1;
        }
        return !file_.empty();
    }
    // Reads the file (only the page asked for is decoded); a failure names the
    // file in the step's error.
    TVX_RESULT Open(StepContext& context) {
        const TVX_RESULT image = TVX_AddImageFromFile(file_.c_str(), nullptr, 0);
        if (TVX_FAILED(image)) {
            context.error = file_ + " cannot be read";
            return image;
        }
        image_ = image;
        const TVX_RESULT count = TVX_GetPagesCount(image_);
        if (!TVX_FAILED(count) && page_ >= count) {
            context.error = file_ + " has " + std::to_string(count) + " page" + (count == 1 ? "" : "s");
            return TVX_INVALID_ARGUMENT;
        }
        return TVX_FAILED(count) ? count : 0;
    }
    TVX_IMAGE image() const { return image_; }
    int32_t page() const { return page_; }

private:
    std::string file_;
    int32_t page_ = 0;
    TVX_IMAGE image_ = 0;
};

// Calls `apply` (page) for the step's page or for every page of the image.
template <typename Apply>
TVX_RESULT ForEachPage(StepContext& context, Apply apply) {
    if (context.page >= 0) return apply(context.page);
    const TVX_RESULT count = TVX_GetPagesCount(context.image);
    if (TVX_FAILED(count)) return count;
    for (int32_t page = 0; page < count; ++page) {
        const TVX_RESULT result = apply(page);
        if (TVX_FAILED(result)) return result;
    }
    return 0;
}

TVX_RESULT ApplyPlace(StepContext& context, const char* argument) {
    const std::string text = argument;
    const size_t second = text.find_last_of(',');
    const size_t first = second == std::string::npos || second == 0 ? std::string::npos : text.find_last_of(',', second - 1);
    SourcePage source;
    int32_t x = 0, y = 0;
    if (first == std::string::npos || !source.Parse(text.substr(0, first)) ||
        !ParseCount(text.substr(first + 1, second - first - 1), x) || !ParseCount(text.substr(second + 1), y)) {
        context.error = "expected FILE[:PAGE],X,Y: a file, its page from 1 and the position of its top-left pixel";
        return kStepUsage;
    }
    const TVX_RESULT opened = source.Open(context);
    if (TVX_FAILED(opened)) return opened;
    // The whole source page, cut to fit the page.
    return ForEachPage(context, [&](int32_t page) {
        return TVX_Place(context.image, page, x, y, -1, -1, source.image(), source.page(), 0, 0);
    });
}

TVX_RESULT ApplyTile(StepContext& context, const char* argument) {
    SourcePage source;
    if (!source.Parse(argument)) {
        context.error = "expected FILE[:PAGE]: a file and its page from 1";
        return kStepUsage;
    }
    const TVX_RESULT opened = source.Open(context);
    if (TVX_FAILED(opened)) return opened;
    return ForEachPage(context,
                       [&](int32_t page) { return TVX_Tile(context.image, page, 0, 0, source.image(), source.page()); });
}

const StepRegistration kComposeSteps({
    {"--fill", "X,Y,W,H,RRGGBB", "paint W x H pixels from column X, row Y (cut to the page) with a colour in hex",
     &ApplyFill},
    {"--place", "FILE[:PAGE],X,Y", "copy page PAGE (from 1) of FILE onto the page with its top-left pixel at X,Y (24-bit afterwards)",
     &ApplyPlace},
    {"--tile", "FILE[:PAGE]", "cover the page with page PAGE (from 1) of FILE, repeated (24-bit afterwards)",
     &ApplyTile},
});

}  // namespace

}  // namespace tvxtool
