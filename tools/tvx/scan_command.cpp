// tvx scan [--wia | --twain] [--select] OUT: acquires pictures through the
// scanning module beside the library and writes them to OUT in the format
// its extension names.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "output_format.h"
#include "tvx.h"

namespace tvxtool {

namespace {

// Either stands for no option given. The value selects the acquiring call, the wording of a
// failure and the way a missing module is recognised.
enum class Method { Either, Wia, Twain };

#ifdef _WIN32
// Used only in the error text; nothing here loads the module by this name. ScanUsage spells out
// both names itself, so a rename has to be made there too.
const char* const kModuleFile = "tvx_twain.dll";
#else
const char* const kModuleFile = "tvx_twain.so";
#endif

// `format` is handed to fprintf as it is, so it must be a literal with exactly one %s for `word`.
// A message without a word of its own is passed as the word, with "%s" as the format. The usage
// exit code is returned so that callers can return the call directly.
int UsageError(const char* format, const char* word) {
    std::fprintf(stderr, "tvx scan: ");
    std::fprintf(stderr, format, word);
    std::fprintf(stderr, "\n(tvx scan --help tells more)\n");
    return kExitUsage;
}

// Why nothing was scanned, as far as the result tells.
const char* WhyNotScanned(TVX_RESULT result, Method method) {
    // ScanCommand asks this only after it has ruled out a missing module, which is why
    // TVX_SCANNER_UNAVAILABLE is worded as a failed acquisition here.
    switch (result) {
    case TVX_SCANNER_UNAVAILABLE: return "the acquisition failed or was cancelled";
    case TVX_SCAN_FAILED:
        return method == Method::Twain ? "no TWAIN source opened, or the acquisition failed or was cancelled"
               : method == Method::Wia ? "no WIA source opened, or the device selection failed or was cancelled"
                                       : "no source opened, or the acquisition failed or was cancelled";
    case TVX_OUT_OF_MEMORY: return "not enough memory";
    default: return "nothing was scanned";
    }
}

// A failed TVX_ScanImage answers TVX_SCAN_FAILED also when there is no
// module at all, and a failed WIA acquisition answers what a missing module
// does; opening a WIA source without acquiring tells them apart.
bool ModuleMissing() { return TVX_WIAScanImage(0, 0, nullptr, 0) == TVX_SCANNER_UNAVAILABLE; }

// The file page `page` of `count` goes to: OUT itself, or for formats that
// hold one page, OUT with "-2", "-3", ... before the extension for the
// pages after the first.
std::string PageFile(const std::string& output, int32_t page, bool onePagePerFile) {
    // `page` counts from 0, so the first page keeps the plain name and index 1 becomes "-2".
    if (!onePagePerFile || page == 0) return output;
    const size_t dot = output.find_last_of('.');
    const size_t slash = output.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, not to an extension. For "out.bmp" the cut
    // is at 3 and the second page goes to "out-2.bmp"; for "scans.d/out" the cut is at the end,
    // which gives "scans.d/out-2".
    const size_t cut = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? output.size() : dot;
    return output.substr(0, cut) + "-" + std::to_string(page + 1) + output.substr(cut);
}

// Writes the pages in order and stops at the first that fails. The image stays the caller's to
// remove, whatever is returned.
int WriteScannedPages(TVX_IMAGE image, const std::string& output, uint32_t format) {
    const int32_t count = TVX_GetPagesCount(image);
    // Leaves before a file is touched, so an existing OUT survives a scan that delivered nothing.
    if (count <= 0) {
        std::fprintf(stderr, "tvx scan: the scanner delivered no picture the library could take\n");
        return kExitFailure;
    }
    // BMP is the only format treated as holding one page. Another such format would have to be
    // added here, or its later pages would be appended to OUT.
    const bool onePagePerFile = format == TVX_FORMAT_BMP;
    for (int32_t page = 0; page < count; ++page) {
        const std::string file = PageFile(output, page, onePagePerFile);
        bool grey = false;
        // Asked for each page on its own, since the pages of one scan may differ in depth or
        // colour table.
        const int32_t depth = OwnDepth(image, page, &grey);
        TVX_RESULT result = TVX_SetSaveFormat(image, page, static_cast<int32_t>(format));
        // Format, parameters and writing form a chain: each call runs only if the one before
        // succeeded, so `result` keeps the first failure for the message below.
        if (!TVX_FAILED(result)) result = TVX_SetSaveParam(image, page, depth, grey ? 1 : 0, 0);
        ProgressBar bar("writing");
        // The image holds a pointer to this iteration's bar, so the callback is set anew for each
        // page.
        TVX_SetCallback(image, &ProgressBar::Callback, bar.User());
        // Each file is replaced by its first page; later pages are added.
        const int32_t mode = onePagePerFile || page == 0 ? 1 : 2;
        if (!TVX_FAILED(result)) result = TVX_AppendPageToFile(image, page, file.c_str(), mode);
        // Must come before the bar goes out of scope, and before the failure return, or the image
        // would keep a callback to a dead object.
        TVX_SetCallback(image, nullptr, 0);
        if (TVX_FAILED(result)) {
            std::fprintf(stderr, "tvx scan: %s: page %d cannot be written: %s\n", file.c_str(),
                         static_cast<int>(page + 1), ResultName(result).c_str());
            // Pages written before this one stay on disk: if page 3 fails, OUT or its numbered
            // files still hold pages 1 and 2.
            return kExitFailure;
        }
        // With a file for each page, each is reported as soon as it is complete; otherwise a
        // single line after the loop covers them all.
        if (onePagePerFile)
            std::printf("%s: page %d of %d written as '%s'\n", file.c_str(), static_cast<int>(page + 1),
                        static_cast<int>(count), TagText(format).c_str());
    }
    if (!onePagePerFile)
        std::printf("%s: %d page%s written as '%s'\n", output.c_str(), static_cast<int>(count), count == 1 ? "" : "s",
                    TagText(format).c_str());
    return kExitOk;
}

}  // namespace

void ScanUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tvx scan [--wia | --twain] [--select] OUT\n"
                 "  Acquires pictures from a scanner or camera through the scanning module beside\n"
                 "  the library (tvx_twain.dll; tvx_twain.so on Linux) and writes them to OUT in\n"
                 "  the format its extension names. A format that holds several pages gets them\n"
                 "  all in OUT; a BMP file holds one, so the second page goes to OUT-2.bmp, the\n"
                 "  third to OUT-3.bmp, and so on.\n"
                 "Options:\n"
                 "  --wia      acquire through WIA\n"
                 "  --twain    acquire through TWAIN\n"
                 "             (neither: WIA when it works, otherwise TWAIN)\n"
                 "  --select   let the person choose the device first\n"
                 "Exit codes: 0 written, 1 no scanner module, nothing scanned or a page not\n"
                 "written, 2 usage error.\n");
}

int ScanCommand(int argc, char** argv) {
    Method method = Method::Either;
    bool select = false;
    const char* output = nullptr;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (!std::strcmp(word, "-h") || !std::strcmp(word, "--help")) {
            ScanUsage(stdout);
            return kExitOk;
        }
        if (!std::strcmp(word, "--wia") || !std::strcmp(word, "--twain")) {
            // Only the two option names get here, so their third character, 'w' or 't', is enough
            // to tell them apart.
            const Method chosen = word[2] == 'w' ? Method::Wia : Method::Twain;
            // Repeating the same option is accepted; only a change from one to the other is
            // refused.
            if (method != Method::Either && method != chosen) return UsageError("%s: choose WIA or TWAIN, not both", word);
            method = chosen;
        } else if (!std::strcmp(word, "--select")) {
            // Only noted here; it reaches the acquiring call as 1 or 0 and applies to all three
            // methods.
            select = true;
        } else if (word[0] == '-' && word[1] != '\0') {
            // A lone "-" is not an option and falls through to be taken as OUT.
            return UsageError("unknown option '%s'", word);
        } else if (output) {
            return UsageError("one OUT only, not also '%s'", word);
        } else {
            output = word;
        }
    }
    if (!output) return UsageError("%s", "OUT is needed");
    // Settled before the scanner is used, so an extension that cannot be written does not cost the
    // user a scan.
    const uint32_t format = FormatOfExtension(output);
    if (!format) return UsageError("the extension of '%s' names no format that can be written", output);

    const int32_t selectSource = select ? 1 : 0;
    // The value returned is either a failure code or the handle of the new image, so it must pass
    // the TVX_FAILED test before it is used as an image.
    const TVX_RESULT image = method == Method::Wia     ? TVX_WIAScanImage(selectSource, 1, nullptr, 0)
                             : method == Method::Twain ? TVX_TWAINScanImage(selectSource, 1, nullptr, 0)
                                                       : TVX_ScanImage(selectSource, 1, nullptr, 0);
    if (TVX_FAILED(image)) {
        // TWAIN answers TVX_SCANNER_UNAVAILABLE only without a module.
        const bool missing = method == Method::Twain ? image == TVX_SCANNER_UNAVAILABLE : ModuleMissing();
        if (missing)
            std::fprintf(stderr, "tvx scan: no scanner module: %s is not beside the library, or lacks a function: %s\n",
                         kModuleFile, ResultName(image).c_str());
        else
            std::fprintf(stderr, "tvx scan: %s: %s\n", WhyNotScanned(image, method), ResultName(image).c_str());
        return kExitFailure;
    }
    // The exit code is kept so that the image is removed after a failed write as well as after a
    // good one.
    const int exitCode = WriteScannedPages(image, output, format);
    TVX_RemoveImage(image);
    return exitCode;
}

}  // namespace tvxtool
