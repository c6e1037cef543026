/*
 * Maps what a user types, a format name or a file name, to a four-character format id, and turns
 * ids back into text. Both lookups walk the library's list of supported formats by index and
 * return 0 when nothing matches. It also derives a page's bit depth from its colour table.
 */
#include "output_format.h"

#include <cstring>
#include <vector>

#include "tvx_plugin.h"

namespace tvxtool {

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Asks for the length first, then fills a zeroed buffer one byte larger, so the text is terminated
// either way. Errors and empty texts both give "".
std::string FormatText(int32_t index, TVX_RESULT(TVX_CALL* get)(int32_t, char*, int32_t)) {
    const TVX_RESULT needed = get(index, nullptr, 0);
    if (TVX_FAILED(needed) || needed <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    get(index, buffer.data(), static_cast<int32_t>(buffer.size()));
    return buffer.data();
}

}  // namespace

std::string TagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>((tag >> shift) & 0xFF));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// A format id from up to four characters ("bmp" is 'BMP '), when a loaded
// format has it.
uint32_t FormatOfName(const char* name) {
    const size_t length = std::strlen(name);
    // Longer names must be refused here, as the resize below would cut them to four characters.
    if (length == 0 || length > 4) return 0;
    std::string padded = name;
    for (char& c : padded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    padded.resize(4, ' ');
    const uint32_t id = TVX_TAG(padded[0], padded[1], padded[2], padded[3]);
    const TVX_RESULT count = TVX_GetSupportedFormatsCount();
    for (int32_t i = 0; i < count; ++i)
        if (static_cast<uint32_t>(TVX_GetFormatID(i)) == id) return id;
    return 0;
}

uint32_t FormatOfExtension(const std::string& file) {
    const size_t dot = file.find_last_of('.');
    const size_t slash = file.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "out.d/page" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    // "scan.TIF" becomes "*.tif", the form of the library's patterns; the ';' added to the list
    // below closes its last pattern.
    const std::string wanted = "*" + Lower(file.substr(dot));
    uint32_t fallback = 0;
    const TVX_RESULT count = TVX_GetSupportedFormatsCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string patterns = Lower(FormatText(i, &TVX_GetFormatExtentions)) + ";";
        bool matches = false;
        for (size_t start = 0, end; (end = patterns.find(';', start)) != std::string::npos; start = end + 1)
            if (patterns.compare(start, end - start, wanted) == 0) matches = true;
        if (!matches) continue;
        const uint32_t id = static_cast<uint32_t>(TVX_GetFormatID(i));
        if (static_cast<uint32_t>(TVX_GetFormatFlags(i)) & TVX_FMT_CAN_SAVE) return id;
        // The first match that cannot be saved is kept in case no savable format follows.
        if (!fallback) fallback = id;
    }
    return fallback;
}

int32_t OwnDepth(TVX_IMAGE image, int32_t page, bool* grey) {
    std::vector<uint32_t> table(256);
    int32_t count = 256;
    *grey = false;
    // A failed call also answers 24, with grey left false.
    if (TVX_FAILED(TVX_GetPalette(image, page, table.data(), &count)) || count <= 0) return 24;
    bool allGrey = true;
    for (int32_t i = 0; allGrey && i < count && i < 256; ++i) {
        const uint32_t c = table[static_cast<size_t>(i)];
        // Any table of equal red, green and blue counts as grey, whatever its order; the top byte
        // is ignored.
        allGrey = (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
    }
    *grey = allGrey;
    return count == 2 ? 1 : 8;
}

}  // namespace tvxtool
