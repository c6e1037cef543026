/*
 * Turns result codes into readable text and draws a one-line progress bar on standard error.
 * Callback is static so that it can be handed over as a plain function; it finds its ProgressBar
 * from the user value, so the bar must outlive the registration. Phase 1 sets the total and
 * restarts the bar, phase 2 moves it, and any other phase draws a last state and ends the line.
 */
#include "console.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define TVX_ISATTY _isatty
#define TVX_FILENO _fileno
#else
#include <unistd.h>
#define TVX_ISATTY isatty
#define TVX_FILENO fileno
#endif

namespace tvxtool {

std::string ResultName(TVX_RESULT result) {
    static const char* const names[] = {
        "TVX_FAILED_GENERIC",      "TVX_PIXEL_FORMAT_UNSUPPORTED", "TVX_INVALID_ARGUMENT",
        "TVX_OUT_OF_MEMORY",       "TVX_FILE_FORMAT_UNSUPPORTED",  "TVX_FILE_ERROR",
        "TVX_DRAW_FAILED",         "TVX_SAVE_REFUSED",             "TVX_ENCODE_FAILED",
        "TVX_FILE_EXISTS",         "TVX_FILE_OPEN_FAILED",         "TVX_CANCELLED",
        "TVX_FIELD_NOT_FOUND",     "TVX_BUSY",                     "TVX_PAGE_IN_USE",
        "TVX_SCANNER_UNAVAILABLE", "TVX_SCAN_FAILED",
    };
    char text[64];
    uint32_t code = static_cast<uint32_t>(result);
    // The low 16 bits index the table, so its order is the numbering: 0xFFFF0002 gives entry 2,
    // TVX_INVALID_ARGUMENT.
    if (TVX_FAILED(result) && (code & 0xFFFFu) < sizeof names / sizeof names[0])
        std::snprintf(text, sizeof text, "%s (0x%08X)", names[code & 0xFFFFu], static_cast<unsigned>(code));
    else
        std::snprintf(text, sizeof text, "result 0x%08X", static_cast<unsigned>(code));
    return text;
}

ProgressBar::ProgressBar(const char* label) : label_(label), terminal_(TVX_ISATTY(TVX_FILENO(stderr)) != 0) {}

int32_t TVX_CALL ProgressBar::Callback(int32_t phase, uint32_t value, int32_t user) {
    auto* bar = reinterpret_cast<ProgressBar*>(static_cast<intptr_t>(user));
    switch (phase) {
    case 1:
        bar->total_ = value;
        bar->shown_ = -1;
        bar->Draw(0, false);
        break;
    case 2: bar->Draw(value, false); break;
    default: bar->Draw(phase == 3 ? bar->total_ : value, true); break;
    }
    return 1;
}

void ProgressBar::Draw(uint32_t value, bool done) {
    if (!terminal_) return;
    const int width = 30;
    // With a total of 200, value 50 fills 50 * 30 / 200 = 7 cells, shown as 7 * 100 / 30 = 23%; a
    // zero total counts as full.
    int filled = total_ ? static_cast<int>(static_cast<uint64_t>(value) * width / total_) : width;
    if (filled > width) filled = width;
    if (filled == shown_ && !done) return;
    shown_ = filled;
    std::fprintf(stderr, "\r%-12s [%.*s%*s] %3d%%", label_, filled, "##############################",
                 width - filled, "", filled * 100 / width);
    if (done) std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

}  // namespace tvxtool
