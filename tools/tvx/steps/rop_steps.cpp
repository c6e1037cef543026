// The raster-operation step of `tvx convert`:
//
//   --rop CODE,FILE[:PAGE],X,Y   combine the page, from (X, Y) on, with a page
//                                of another file by the raster operation CODE
//
// CODE is 0 to 255, decimal or hexadecimal after 0x. The other file's page
// (PAGE counts from 1 and is 1 when not given) is the source, from its top
// left corner; there is no pattern, so the pattern bits are those of black
// (0). The page becomes 24-bit.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "steps/convert_step.h"
#include "tvx.h"

namespace tvxtool {

namespace {

// Digits of a base and nothing else, at most `limit`.
bool ParseNumber(const std::string& text, int base, long long limit, int32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(c)) : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    const long long parsed = std::strtoll(text.c_str(), nullptr, base);
    if (parsed > limit) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// "204" or "0xCC".
bool ParseCode(const std::string& text, int32_t& code) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseNumber(text.substr(2), 16, 255, code);
    return ParseNumber(text, 10, 255, code);
}

struct RopArgument {
    int32_t code = 0;
    std::string file;
    int32_t page = 0;  // 0-based
    int32_t x = 0, y = 0;
};

// CODE,FILE[:PAGE],X,Y. The file's name runs from the first comma to the
// last but one, so it may hold commas and colons of its own; a last colon
// followed by digits only gives the page.
bool ParseRop(const std::string& text, RopArgument& rop) {
    const size_t first = text.find(','), last = text.rfind(',');
    if (first == std::string::npos || last == first) return false;
    const size_t middle = text.rfind(',', last - 1);
    if (middle == first || middle == std::string::npos) return false;
    if (!ParseCode(text.substr(0, first), rop.code) ||
        !ParseNumber(text.substr(middle + 1, last - middle - 1), 10, 0x7FFFFFFF, rop.x) ||
        !ParseNumber(text.substr(last + 1), 10, 0x7FFFFFFF, rop.y))
        return false;
    rop.file = text.substr(first + 1, middle - first - 1);
    const size_t colon = rop.file.rfind(':');
    int32_t number = 0;
    if (colon != std::string::npos && ParseNumber(rop.file.substr(colon + 1), 10, 0x7FFFFFFF, number)) {
        if (number < 1) return false;
        rop.page = number - 1;
        rop.file.resize(colon);
    }
    return !rop.file.empty();
}

// The other file, read page by page on demand, removed after the step.
class SourceImage {
public:
    ~SourceImage() {
        if (image_) TVX_RemoveImage(image_);
    }
    TVX_RESULT Open(StepContext& context, const RopArgument& rop) {
        const TVX_RESULT image = TVX_AddImageFromFile(rop.file.c_str(), nullptr, 0);
        if (TVX_FAILED(image)) {
            context.error = rop.file + " cannot be read";
            return image;
        }
        image_ = image;
        const TVX_RESULT count = TVX_GetPagesCount(image_);
        if (TVX_FAILED(count)) return count;
        if (rop.page >= count) {
            context.error = rop.file + " has " + std::to_string(count) + " page" + (count == 1 ? "" : "s");
            return TVX_INVALID_ARGUMENT;
        }
        return 0;
    }
    TVX_IMAGE image() const { return image_; }

private:
    TVX_IMAGE image_ = 0;
};

TVX_RESULT ApplyRop(StepContext& context, const char* argument) {
    RopArgument rop;
    if (!ParseRop(argument, rop)) {
        context.error =
            "expected CODE,FILE[:PAGE],X,Y: a code from 0 to 255 (or 0x00 to 0xFF), a file, its page from 1, "
            "and where its top left corner goes on the page";
        return kStepUsage;
    }
    SourceImage source;
    TVX_RESULT result = source.Open(context, rop);
    if (TVX_FAILED(result)) return result;
    const TVX_RESULT count = context.page >= 0 ? 1 : TVX_GetPagesCount(context.image);
    if (TVX_FAILED(count)) return count;
    for (int32_t k = 0; k < count && !TVX_FAILED(result); ++k) {
        const int32_t page = context.page >= 0 ? context.page : k;
        result = TVX_ROP3Combine(context.image, page, rop.x, rop.y, -1, -1, source.image(), rop.page, 0, 0, 0, 0, 0,
                                 0, 0, rop.code);
    }
    return result;
}

const StepRegistration kRopSteps({
    {"--rop", "CODE,FILE[:PAGE],X,Y",
     "combine the page from (X, Y) on with a page of FILE by a raster operation: CODE 0 to 255, bit 2S + D the "
     "result for source bit S and page bit D (0xCC copy, 0x66 XOR, 0x88 AND, 0xEE OR, 0x33 NOT source); the page "
     "becomes 24-bit",
     &ApplyRop},
});

}  // namespace

}  // namespace tvxtool
