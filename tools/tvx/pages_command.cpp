// tvx pages FILE delete N | move A B: edits the pages of a multi-page file
// in place, without reading it as an image. Page numbers count from 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "console.h"
#include "tvx.h"

namespace tvxtool {

namespace {

// Turns a page number typed from 1 into the index from 0 that the library calls get, so "3" stores
// 2. `page` is written only on success, so a caller's value stays as it was when the text is
// refused.
bool ParsePage(const char* text, int32_t* page) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    // The end pointer refuses trailing characters such as "3x". The upper bound keeps the cast to
    // 32 bits exact.
    if (*end != '\0' || parsed < 1 || parsed > 0x7FFFFFFF) return false;
    *page = static_cast<int32_t>(parsed - 1);
    return true;
}

// The texts are the likeliest reading of each code. The caller prints the code's name after them,
// so a result that lands in the default case can still be told apart.
const char* WhyNotEdited(TVX_RESULT result) {
    switch (result) {
    case TVX_INVALID_ARGUMENT: return "the file is missing or cannot be written";
    case TVX_FILE_FORMAT_UNSUPPORTED: return "the file's format cannot delete or move pages";
    case TVX_FILE_ERROR: return "the format refused the edit (is there such a page?)";
    case TVX_OUT_OF_MEMORY: return "not enough memory";
    default: return "the file cannot be edited";
    }
}

}  // namespace

void PagesUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: tvx pages FILE delete N\n"
                 "       tvx pages FILE move A B\n"
                 "  Deletes page N of a multi-page file, or moves page A so that it becomes page B\n"
                 "  (pages count from 1), without reading the file as an image. The file is replaced\n"
                 "  only when the edit succeeded. Only formats that edit pages can (BMP cannot).\n"
                 "  Exit code 0 on success, 1 when the edit failed, 2 for usage errors.\n");
}

int PagesCommand(int argc, char** argv) {
    // Help is looked for among all the words before any of them is interpreted, so it wins over a
    // malformed command and nothing is edited.
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            PagesUsage(stdout);
            return kExitOk;
        }
    int32_t first = 0;
    int32_t second = 0;
    // The count is tested first, so the later words are read only when they exist. Since the two
    // forms need different counts, at most one of them can match, and both can share `first`.
    const bool remove = argc == 3 && !std::strcmp(argv[1], "delete") && ParsePage(argv[2], &first);
    const bool move =
        argc == 4 && !std::strcmp(argv[1], "move") && ParsePage(argv[2], &first) && ParsePage(argv[3], &second);
    if (!remove && !move) {
        PagesUsage(stderr);
        return kExitUsage;
    }
    const char* file = argv[0];
    // The library reports through this object during the call, so it has to outlive the edit.
    ProgressBar bar(remove ? "deleting" : "moving");
    const TVX_RESULT result = remove ? TVX_DeletePageFromFile(file, first, &ProgressBar::Callback, bar.User())
                                     : TVX_MovePageInFile(file, first, second, &ProgressBar::Callback, bar.User());
    if (TVX_FAILED(result)) {
        // Adding 1 turns the index back into the number the user typed. For a move, the page named
        // is the one to be moved, also when the target was the reason for the failure.
        std::fprintf(stderr, "tvx: %s: page %d: %s: %s\n", file, static_cast<int>(first + 1), WhyNotEdited(result),
                     ResultName(result).c_str());
        return kExitFailure;
    }
    if (remove)
        std::printf("%s: page %d deleted\n", file, static_cast<int>(first + 1));
    else
        std::printf("%s: page %d moved to %d\n", file, static_cast<int>(first + 1), static_cast<int>(second + 1));
    return kExitOk;
}

}  // namespace tvxtool
