// tvx convert IN OUT [OPTION | STEP]...: reads IN, applies the edit steps
// in the order given and writes OUT in the format its extension names.
//
// The words after IN and OUT are read twice. Before IN is read, the
// options of the command itself are taken and every step is checked to be
// known (its argument is skipped, and the words after it are left to the
// step, which may take modifiers). After reading, the steps run in order;
// each one answers with a library result, and a failure ends the command
// before anything is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "output_format.h"
#include "steps/convert_step.h"
#include "tvx.h"
#include "tvx_plugin.h"

namespace tvxtool {

namespace {

// Filled by ParseOptions, or field by field by WriteImagePages. The two names are borrowed
// pointers, so the strings behind them must live until the pages are written.
struct ConvertOptions {
    const char* input = nullptr;
    const char* output = nullptr;
    int32_t page = -1;  // 0-based; -1 for every page
    uint32_t format = 0;
    int32_t bitsPerPixel = 0;  // 0: each page's own depth
    bool dither = false;
};

// Options of the command itself and whether they take a value.
struct CommandOption {
    const char* name;
    bool takesValue;
};
const CommandOption kCommandOptions[] = {
    {"--page", true}, {"--format", true}, {"--bpp", true}, {"--dither", false},
};

const CommandOption* FindCommandOption(const char* word) {
    for (const CommandOption& option : kCommandOptions)
        if (!std::strcmp(word, option.name)) return &option;
    return nullptr;
}

// The whole text must be a decimal number within low..high: "12x" stops strtol at the x and is
// refused, as is an empty or null text. *value is left alone on failure.
bool ParseInteger(const char* text, long low, long high, long* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (*end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// The format must contain exactly one %s, since word is the only argument it is given; a fixed
// message is passed as the word with "%s" as the format.
int UsageError(const char* format, const char* word) {
    std::fprintf(stderr, "tvx convert: ");
    std::fprintf(stderr, format, word);
    std::fprintf(stderr, "\n(tvx convert --help lists the options and steps)\n");
    return kExitUsage;
}

// First pass: the command's options, IN and OUT, and that every other word
// is a step (with its argument) or may be a step's modifier.
int ParseOptions(int argc, char** argv, ConvertOptions& options) {
    // argv starts after the command's name, so words 0 and 1 are IN and OUT and both passes begin
    // at word 2.
    if (argc < 2) return UsageError("%s", "IN and OUT are needed");
    options.input = argv[0];
    options.output = argv[1];
    const char* formatName = nullptr;
    bool afterStep = false;
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        if (const CommandOption* option = FindCommandOption(word)) {
            // An option ends the reach of the step before it: a stray word after "--dither" is
            // refused here, while one directly after a step waits for the second pass.
            afterStep = false;
            // The next word is taken as the value whatever it looks like, and i moves onto it so
            // that the loop doesn't read it as a word of its own.
            const char* value = option->takesValue && i + 1 < argc ? argv[++i] : nullptr;
            if (option->takesValue && !value) return UsageError("%s needs a value", word);
            long number = 0;
            if (!std::strcmp(word, "--page")) {
                if (!ParseInteger(value, 1, 0x7FFFFFFF, &number))
                    return UsageError("--page takes a page number from 1, not '%s'", value);
                // Pages count from 1 on the command line and from 0 in the library, so "--page 3"
                // stores 2 and -1 stays free to mean every page.
                options.page = static_cast<int32_t>(number - 1);
            } else if (!std::strcmp(word, "--format")) {
                formatName = value;
            } else if (!std::strcmp(word, "--bpp")) {
                // The range alone would let through depths such as 4, so the three accepted values
                // are tested as well.
                if (!ParseInteger(value, 1, 24, &number) || (number != 1 && number != 8 && number != 24))
                    return UsageError("--bpp takes 1, 8 or 24, not '%s'", value);
                options.bitsPerPixel = static_cast<int32_t>(number);
            } else {
                options.dither = true;
            }
        } else if (const ConvertStep* step = FindConvertStep(word)) {
            // The increment runs only for a step that takes an argument; it also steps over that
            // argument, which may then look like an option without being taken for one.
            if (step->argument && ++i >= argc) return UsageError("%s needs an argument", word);
            afterStep = true;
        } else if (!afterStep) {
            return UsageError("unknown option or step '%s'", word);
        }
        // Words after a step stay for the step to take as modifiers; the
        // second pass refuses those it leaves.
    }
    // Settled after the loop, because --format may stand anywhere and the last one given counts.
    // The extension of OUT is consulted only without it, so OUT may then have any name. A format
    // of 0 means nothing matched.
    if (formatName) {
        options.format = FormatOfName(formatName);
        if (!options.format) return UsageError("no loaded format has the id '%s' (see tvx formats)", formatName);
    } else {
        options.format = FormatOfExtension(options.output);
        if (!options.format)
            return UsageError("the extension of '%s' names no format; give one with --format ID", options.output);
    }
    return kExitOk;
}

// Second pass: the steps, in order.
int ApplySteps(int argc, char** argv, TVX_IMAGE image, const ConvertOptions& options) {
    // The loop has no increment of its own: options advance by their known width, and a step
    // reports through its context where the next word begins.
    for (int i = 2; i < argc;) {
        const char* word = argv[i];
        if (const CommandOption* option = FindCommandOption(word)) {
            // The options were stored in the first pass; here they are only stepped over together
            // with their value.
            i += option->takesValue ? 2 : 1;
            continue;
        }
        const ConvertStep* step = FindConvertStep(word);
        // A word gets here when the step before it did not take it as a modifier, which the first
        // pass could not tell. Steps already run have changed only the image in memory, as OUT is
        // not written until all have succeeded.
        if (!step) return UsageError("unknown option or step '%s'", word);
        const char* argument = step->argument ? argv[i + 1] : nullptr;
        // The context starts at the first word after the step and its argument, where modifiers
        // may stand. For a step at word 4 with an argument that is word 6, without one word 5.
        StepContext context(image, options.page, argc, argv, i + (step->argument ? 2 : 1));
        // Skipping two characters drops the leading dashes, so "--gray" labels its bar "gray".
        ProgressBar bar(step->option + 2);
        TVX_SetCallback(image, &ProgressBar::Callback, bar.User());
        const TVX_RESULT result = step->apply(context, argument ? argument : "");
        // The bar lives only for this turn of the loop, so it is detached before any of the exits
        // below can destroy it.
        TVX_SetCallback(image, nullptr, 0);
        const std::string shown = std::string(step->option) + (argument ? std::string(" ") + argument : "");
        // Tested ahead of the general failure check, so that a step's complaint about its words
        // exits with 2 and not with 1.
        if (result == kStepUsage) {
            std::fprintf(stderr, "tvx convert: %s: %s\n", shown.c_str(),
                         context.error.empty() ? "malformed argument" : context.error.c_str());
            return kExitUsage;
        }
        if (TVX_FAILED(result)) {
            std::fprintf(stderr, "tvx: %s: %s%s failed: %s%s%s\n", options.input,
                         options.page >= 0 ? ("page " + std::to_string(options.page + 1) + ": ").c_str() : "",
                         shown.c_str(), ResultName(result).c_str(), context.error.empty() ? "" : ": ",
                         context.error.c_str());
            return kExitFailure;
        }
        // Continues behind whatever modifiers the step consumed.
        i = context.Next();
    }
    return kExitOk;
}

// Gives the likely cause in words; WritePages prints the result name beside it, so codes that fall
// to the default text can still be told apart.
const char* WhyNotWritten(TVX_RESULT result) {
    switch (result) {
    case TVX_FILE_OPEN_FAILED: return "the file cannot be written (read-only, a folder, held by another program)";
    case TVX_FILE_EXISTS: return "the file exists";
    case TVX_SAVE_REFUSED: return "the format cannot write the page with these settings";
    case TVX_ENCODE_FAILED: return "the format failed to encode the page";
    case TVX_FILE_FORMAT_UNSUPPORTED: return "no format recognises the existing file";
    case TVX_OUT_OF_MEMORY: return "not enough memory";
    case TVX_CANCELLED: return "cancelled";
    default: return "the page cannot be written";
    }
}

int WritePages(TVX_IMAGE image, const ConvertOptions& options) {
    // The count is taken anew after the steps. With a chosen page the range is that page alone;
    // otherwise it runs from 0 to count - 1.
    const int32_t count = TVX_GetPagesCount(image);
    const int32_t first = options.page >= 0 ? options.page : 0;
    const int32_t last = options.page >= 0 ? options.page : count - 1;
    // Refused before the first page is written, so an existing OUT is still untouched. A single
    // chosen page makes first and last equal and passes.
    if (last > first && options.format == TVX_FORMAT_BMP) {
        std::fprintf(stderr, "tvx convert: %s: BMP files hold one page and %s has %d; pick one with --page N\n",
                     options.output, options.input, static_cast<int>(count));
        return kExitUsage;
    }
    for (int32_t page = first; page <= last; ++page) {
        bool grey = false;
        const int32_t own = OwnDepth(image, page, &grey);
        // --bpp overrides the depth for every page; without it each page is asked for its own, so
        // pages of one file may differ.
        const int32_t depth = options.bitsPerPixel ? options.bitsPerPixel : own;
        // From here each call runs only if the ones before it succeeded, so result holds the first
        // failure and the message below names its cause.
        TVX_RESULT result = TVX_SetSaveFormat(image, page, static_cast<int32_t>(options.format));
        // A grey page (after the --gray step, for one) is written as grey.
        if (!TVX_FAILED(result)) result = TVX_SetSaveParam(image, page, depth, grey ? 1 : 0, options.dither ? 1 : 0);
        ProgressBar bar("writing");
        TVX_SetCallback(image, &ProgressBar::Callback, bar.User());
        // The first page replaces OUT, the others are added to it.
        if (!TVX_FAILED(result)) result = TVX_AppendPageToFile(image, page, options.output, page == first ? 1 : 2);
        // Detached on success and failure alike, since the bar ends with this turn of the loop.
        TVX_SetCallback(image, nullptr, 0);
        if (TVX_FAILED(result)) {
            std::fprintf(stderr, "tvx: %s: page %d: %s: %s\n", options.output, static_cast<int>(page + 1),
                         WhyNotWritten(result), ResultName(result).c_str());
            // Pages before the failed one are already in OUT. If pages 1 to 5 are being written
            // and page 3 fails, page - first is 2 and the message says that OUT holds the first 2
            // pages.
            if (page > first)
                std::fprintf(stderr, "tvx: %s holds the first %d page%s\n", options.output,
                             static_cast<int>(page - first), page - first == 1 ? "" : "s");
            return kExitFailure;
        }
    }
    const int32_t written = last - first + 1;
    std::printf("%s: %d page%s written as '%s'\n", options.output, static_cast<int>(written), written == 1 ? "" : "s",
                TagText(options.format).c_str());
    return kExitOk;
}

}  // namespace

// Leaves the depth at 0 and dithering off, so each page keeps its own depth. The source name
// appears only in the message about BMP files holding one page.
int WriteImagePages(TVX_IMAGE image, const char* source, const char* output, uint32_t format, int32_t page) {
    ConvertOptions options;
    options.input = source;
    options.output = output;
    options.format = format;
    options.page = page;
    return WritePages(image, options);
}

void ConvertUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tvx convert IN OUT [OPTION | STEP]...\n"
                 "  Reads IN, applies the steps in the order given, and writes OUT in the format its\n"
                 "  extension names. OUT is replaced only when the whole page was written.\n"
                 "Options:\n"
                 "  --page N              convert page N only (from 1); otherwise every page\n"
                 "  --format ID           write in the format with this id (see tvx formats), e.g. BMP\n"
                 "  --bpp 1|8|24          bits per pixel of OUT; otherwise each page keeps its own\n"
                 "  --dither              dither when colours are reduced for writing\n"
                 "Steps:\n");
    // The steps are listed from the same table of ConvertStep entries the command offers, so a
    // step added there shows up in the help with its own argument and text.
    for (const ConvertStep& step : ConvertSteps()) {
        const std::string shape = std::string(step.option) + (step.argument ? std::string(" ") + step.argument : "");
        std::fprintf(out, "  %-21s %s\n", shape.c_str(), step.help);
    }
    std::fprintf(out,
                 "Exit codes: 0 success, 1 reading, a step or writing failed (the message names the\n"
                 "file, the page and the result code), 2 usage error.\n");
}

int ConvertCommand(int argc, char** argv) {
    // Looked for in every word before anything is parsed, so help is shown even when the rest of
    // the line is wrong or IN and OUT are absent.
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            ConvertUsage(stdout);
            return kExitOk;
        }
    ConvertOptions options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed != kExitOk) return parsed;

    // One page is read on its own; otherwise every page at once.
    ProgressBar bar("reading");
    // The result is either a failure code or the image itself, which is why it is tested with
    // TVX_FAILED and then passed on as the handle.
    const TVX_RESULT image = options.page >= 0 ? TVX_AddImageFromFile(options.input, &ProgressBar::Callback, bar.User())
                                               : TVX_ReadImageFromFile(options.input, &ProgressBar::Callback, bar.User());
    if (TVX_FAILED(image)) {
        std::fprintf(stderr, "tvx: %s: cannot be read: %s\n", options.input, ResultName(image).c_str());
        return kExitFailure;
    }
    // Takes the reading bar off the image; each step and each written page attaches a bar of its
    // own.
    TVX_SetCallback(image, nullptr, 0);
    int exitCode = kExitOk;
    // A page number can be checked only now that the file is open: page 5 is stored as 4 and is
    // refused when the count is 4 or less.
    const int32_t count = TVX_GetPagesCount(image);
    if (count <= 0) {
        std::fprintf(stderr, "tvx: %s: no page of the file could be read\n", options.input);
        exitCode = kExitFailure;
    } else if (options.page >= count) {
        std::fprintf(stderr, "tvx: %s: has %d page%s, there is no page %d\n", options.input, static_cast<int>(count),
                     count == 1 ? "" : "s", static_cast<int>(options.page + 1));
        exitCode = kExitFailure;
    }
    // Each stage runs only if the one before it left kExitOk, so a failed step means that OUT is
    // not touched.
    if (exitCode == kExitOk) exitCode = ApplySteps(argc, argv, image, options);
    if (exitCode == kExitOk) exitCode = WritePages(image, options);
    // The checks above set exitCode instead of returning, so that every path after a successful
    // read comes through here and releases the image once.
    TVX_RemoveImage(image);
    return exitCode;
}

}  // namespace tvxtool
