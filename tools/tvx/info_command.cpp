// tvx info FILE...: what each file holds. Files are read on demand, so the
// page count and every page's size come from the page descriptions at once;
// the first page (every page with --all) is decoded for its pixel format,
// colours, resolution and the decoder's settings, the others for their
// compression only.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "tvx.h"

namespace tvxtool {

namespace {

const char* WhyUnreadable(TVX_RESULT result) {
    switch (result) {
    case TVX_INVALID_ARGUMENT: return "the file is missing, empty, a directory or locked";
    case TVX_FILE_ERROR: return "no format recognises the data, or the file is damaged";
    case TVX_OUT_OF_MEMORY: return "not enough memory";
    case TVX_FAILED_GENERIC: return "a page has a pixel format the library does not know";
    case TVX_CANCELLED: return "cancelled";
    default: return "the file cannot be read";
    }
}

std::string TagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        text.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return text;
}

// The pixel format as the host can tell it: from the colour table's size
// (2 for 1-bit pages, 256 for 8-bit ones, none for 24-bit) and, for 8-bit
// pages, whether the table is the grey ramp.
std::string PixelFormat(TVX_IMAGE image, int32_t page, bool* ok) {
    std::vector<uint32_t> table(256);
    int32_t count = 256;
    const TVX_RESULT result = TVX_GetPalette(image, page, table.data(), &count);
    *ok = !TVX_FAILED(result);
    if (!*ok) return "unknown (" + ResultName(result) + ")";
    if (count == 0) return "24-bit colour";
    if (count == 2) return "1-bit";
    bool grey = count == 256;
    for (int32_t i = 0; grey && i < 256; ++i) grey = table[static_cast<size_t>(i)] == static_cast<uint32_t>(i) * 0x010101u;
    return grey ? "8-bit grey" : "8-bit palette";
}

// The compression code with its name where the source format has one for
// it (TIFF's codes, BMP's run-length codes).
std::string CompressionText(TVX_IMAGE image, int32_t page) {
    int32_t code = 0;
    const TVX_RESULT result = TVX_GetCompression(image, page, &code);
    if (result == TVX_FIELD_NOT_FOUND) return "none";
    if (TVX_FAILED(result)) return ResultName(result);
    int32_t format = 0;
    const char* name = nullptr;
    if (TVX_FAILED(TVX_GetSrcFormat(image, page, &format))) {
        // The BMP decoder records no source format.
        name = code == 8 ? "RLE8" : code == 7 ? "RLE4" : nullptr;
    } else if (static_cast<uint32_t>(format) == TVX_TAG('T', 'I', 'F', 'F')) {
        switch (code) {
        case 1: name = "none"; break;
        case 2: name = "CCITT RLE"; break;
        case 3: name = "CCITT G3"; break;
        case 4: name = "CCITT G4"; break;
        case 5: name = "LZW"; break;
        case 6: name = "old JPEG"; break;
        case 7: name = "JPEG"; break;
        case 8: case 32946: name = "Deflate"; break;
        case 32773: name = "PackBits"; break;
        default: break;
        }
    }
    return std::to_string(code) + (name ? std::string(" (") + name + ")" : std::string());
}

std::string FieldText(TVX_RESULT (TVX_CALL* get)(TVX_IMAGE, int32_t, int32_t*), TVX_IMAGE image, int32_t page,
                      bool tag) {
    int32_t value = 0;
    const TVX_RESULT result = get(image, page, &value);
    if (result == TVX_FIELD_NOT_FOUND) return "not recorded";
    if (TVX_FAILED(result)) return ResultName(result);
    return tag ? "'" + TagText(static_cast<uint32_t>(value)) + "'" : std::to_string(value);
}

// Prints one decoded page; false when decoding it failed.
bool PrintDecodedPage(TVX_IMAGE image, int32_t page, int32_t number, int32_t width, int32_t height) {
    bool ok = false;
    const std::string format = PixelFormat(image, page, &ok);
    if (!ok) {
        std::printf("  page %d: %d x %d, could not be decoded: %s\n", static_cast<int>(number),
                    static_cast<int>(width), static_cast<int>(height), format.c_str());
        return false;
    }
    // Distinct pixel values: on palette pages the entries the pixels use.
    const TVX_RESULT colours = TVX_CountColors(image, page);
    int32_t dpiX = 0;
    int32_t dpiY = 0;
    const bool dpi = !TVX_FAILED(TVX_GetDPI(image, page, &dpiX, &dpiY));
    const std::string compression = CompressionText(image, page);
    const std::string colourText =
        TVX_FAILED(colours) ? "colours not counted (" + ResultName(colours) + ")"
                            : std::to_string(colours) + (colours == 1 ? " colour in use" : " colours in use");
    std::printf("  page %d: %d x %d, %s, %s, %s, compression %s, interlaced %s, source format %s\n",
                static_cast<int>(number), static_cast<int>(width), static_cast<int>(height), format.c_str(),
                colourText.c_str(),
                dpi ? (std::to_string(dpiX) + " x " + std::to_string(dpiY) + " dpi").c_str() : "resolution not recorded",
                compression.c_str(), FieldText(&TVX_GetInterlaced, image, page, false).c_str(),
                FieldText(&TVX_GetSrcFormat, image, page, true).c_str());
    return true;
}

bool PrintFile(const char* path, bool decodeAll) {
    ProgressBar bar("reading");
    const TVX_RESULT image = TVX_AddImageFromFile(path, &ProgressBar::Callback, bar.User());
    if (TVX_FAILED(image)) {
        std::fprintf(stderr, "tvx: %s: %s: %s\n", path, WhyUnreadable(image), ResultName(image).c_str());
        return false;
    }
    const TVX_RESULT pages = TVX_GetPagesCount(image);
    std::printf("%s: %d page%s\n", path, static_cast<int>(pages), pages == 1 ? "" : "s");
    bool ok = true;
    // Pages that fail to decode leave the image, so the index only moves on
    // past pages that stay.
    int32_t shown = 0;
    for (int32_t page = 0; page < TVX_GetPagesCount(image); ++shown) {
        const int32_t width = TVX_GetPageWidth(image, page);
        const int32_t height = TVX_GetPageHeight(image, page);
        if (decodeAll || shown == 0) {
            const TVX_RESULT before = TVX_GetPagesCount(image);
            if (!PrintDecodedPage(image, page, shown + 1, width, height)) ok = false;
            if (TVX_GetPagesCount(image) < before) continue;
        } else {
            // Asking for the compression decodes the page: one that fails
            // leaves the image.
            const TVX_RESULT before = TVX_GetPagesCount(image);
            const std::string compression = CompressionText(image, page);
            if (TVX_GetPagesCount(image) < before) {
                std::printf("  page %d: %d x %d, could not be decoded\n", static_cast<int>(shown + 1),
                            static_cast<int>(width), static_cast<int>(height));
                ok = false;
                continue;
            }
            std::printf("  page %d: %d x %d, compression %s (--all for the other details)\n",
                        static_cast<int>(shown + 1), static_cast<int>(width), static_cast<int>(height),
                        compression.c_str());
        }
        ++page;
    }
    if (pages == 0) {
        std::fprintf(stderr, "tvx: %s: no page of the file could be read\n", path);
        ok = false;
    }
    TVX_RemoveImage(image);
    return ok;
}

}  // namespace

void InfoUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tvx info [--all] FILE...\n"
                 "  Prints each file's pages: width, height, pixel format, colours in use, resolution,\n"
                 "  compression, interlacing and source format as the decoder recorded them.\n"
                 "  Files are opened on demand: the page count and the page sizes come from the page\n"
                 "  descriptions. The details that need the pixels are shown for the first page\n"
                 "  only, unless --all: the other pages are decoded for their compression alone\n"
                 "  (named where the format has a name for the code, e.g. 4 (CCITT G4) in TIFF).\n"
                 "  Colours in use are the distinct pixel values (on palette pages the colour-table\n"
                 "  entries the pixels use).\n"
                 "  Exit code 0 when every file was read, 1 when some file failed, 2 for usage errors.\n");
}

int InfoCommand(int argc, char** argv) {
    bool decodeAll = false;
    std::vector<const char*> files;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        if (options && !std::strcmp(argv[i], "--")) {
            options = false;
        } else if (options && !std::strcmp(argv[i], "--all")) {
            decodeAll = true;
        } else if (options && (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help"))) {
            InfoUsage(stdout);
            return kExitOk;
        } else if (options && argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "tvx info: unknown option '%s'\n", argv[i]);
            InfoUsage(stderr);
            return kExitUsage;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        InfoUsage(stderr);
        return kExitUsage;
    }
    bool ok = true;
    for (const char* file : files)
        if (!PrintFile(file, decodeAll)) ok = false;
    return ok ? kExitOk : kExitFailure;
}

}  // namespace tvxtool
