// tvx formats: every format the library and its plug-ins serve, the files
// that serve them with their versions, then the filters they give the
// system's open and save dialogs.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "modules.h"
#include "tvx.h"
#include "tvx_plugin.h"

namespace tvxtool {

namespace {

// Asks twice: a null buffer yields the room needed, then a buffer of that size plus one is filled.
// The added zero byte keeps the text terminated. A failure or an empty answer in either call gives
// an empty string, which leaves the column blank.
std::string Text(TVX_RESULT (TVX_CALL* get)(int32_t, char*, int32_t), int32_t index) {
    const TVX_RESULT needed = get(index, nullptr, 0);
    if (TVX_FAILED(needed) || needed <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
    const TVX_RESULT written = get(index, buffer.data(), static_cast<int32_t>(buffer.size()));
    return written > 0 ? std::string(buffer.data()) : std::string();
}

// Without a separator the file lies in the current folder, hence "."; the separator itself is cut
// off.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the tag from its highest byte down: 0x424D5020 becomes "BMP ". Bytes outside printable
// ASCII turn into '?', so the result is four characters long for any tag and the columns stay
// aligned.
std::string TagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        text.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return text;
}

std::string Capabilities(uint32_t flags) {
    std::string text;
    // The separator goes in only once there is text before it, so open and save together give
    // "open, save". Bits that have no name here are not shown.
    auto add = [&](uint32_t bit, const char* name) {
        if (!(flags & bit)) return;
        if (!text.empty()) text += ", ";
        text += name;
    };
    add(TVX_FMT_CAN_OPEN, "open");
    add(TVX_FMT_CAN_SAVE, "save");
    add(TVX_FMT_DECODES_ALL_PAGES, "all pages at once");
    add(TVX_FMT_UNIFORM_PAGES, "uniform pages");
    add(TVX_FMT_EDITS_PAGES, "edits pages");
    return text.empty() ? "-" : text;
}

// Prints the description and pattern pairs of a dialog filter.
bool PrintFilter(const char* title, TVX_RESULT (TVX_CALL* get)(char*, int32_t)) {
    // A null buffer asks for the room the filter needs. Zero room is treated as an error too,
    // since there would be no pairs to print.
    const TVX_RESULT room = get(nullptr, 0);
    if (TVX_FAILED(room) || room <= 0) {
        std::fprintf(stderr, "tvx: reading the %s failed: %s\n", title, ResultName(room).c_str());
        return false;
    }
    // Two zero bytes beyond the reported room make sure that the last string is terminated and
    // that an empty one follows it to stop the loop.
    std::vector<char> buffer(static_cast<size_t>(room) + 2, '\0');
    const TVX_RESULT written = get(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (TVX_FAILED(written)) {
        std::fprintf(stderr, "tvx: reading the %s failed: %s\n", title, ResultName(written).c_str());
        return false;
    }
    std::printf("\n%s:\n", title);
    // Pairs of zero-terminated strings, ended by an empty string.
    const char* p = buffer.data();
    const char* end = buffer.data() + buffer.size();
    // Each turn takes one description and one pattern and steps over both terminators. The test
    // against end comes first, so p is not read once it has left the buffer; a description without
    // a pattern is printed with an empty one.
    while (p < end && *p) {
        const std::string description(p);
        p += description.size() + 1;
        const std::string pattern = p < end ? std::string(p) : std::string();
        p += pattern.size() + 1;
        std::printf("  %-34s %s\n", description.c_str(), pattern.c_str());
    }
    return true;
}

// The library and each "fmt_*" file beside it: its release version, the
// plug-in interface version (fmt_GetVersion) and the formats it serves, or
// why it serves none.
void PrintModules() {
    const std::vector<PluginFile> modules = FormatModules();
    const ModuleFile library = LibraryModule();
    std::printf("\nformat modules in %s:\n", FolderOf(library.path).c_str());
    std::printf("  %-18s %-9s %-11s %s\n", "file", "version", "interface", "formats");
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const PluginFile& module = modules[i];
        const char* version = module.version.empty() ? "-" : module.version.c_str();
        // A module with a problem prints the reason where its interface version and formats would
        // stand.
        if (!module.problem.empty()) {
            std::printf("  %-18s %-9s %s\n", module.name.c_str(), version, module.problem.c_str());
            continue;
        }
        char interfaceVersion[16];
        std::snprintf(interfaceVersion, sizeof interfaceVersion, "0x%X",
                      static_cast<unsigned>(module.interfaceVersion));
        std::string formats;
        // The ids are quoted because a tag may end in a space, as 'BMP ' does, which would
        // otherwise be invisible.
        for (uint32_t id : module.formats) formats += (formats.empty() ? "'" : " '") + TagText(id) + "'";
        // The first entry of the list is the one marked as built in, so the label depends on the
        // order FormatModules returns.
        std::printf("  %-18s %-9s %-11s %s%s\n", module.name.c_str(), version, interfaceVersion, formats.c_str(),
                    i == 0 ? " (built in)" : "");
    }
}

}  // namespace

int FormatsCommand() {
    const TVX_RESULT count = TVX_GetSupportedFormatsCount();
    // The count and the failure codes share one return value, so it is tested before it is used as
    // the loop's limit.
    if (TVX_FAILED(count)) {
        std::fprintf(stderr, "tvx: listing the formats failed: %s\n", ResultName(count).c_str());
        return kExitFailure;
    }
    std::printf("%d format%s:\n", static_cast<int>(count), count == 1 ? "" : "s");
    std::printf("  %-3s %-6s %-24s %-10s %s\n", "#", "id", "name", "files", "can");
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t id = static_cast<uint32_t>(TVX_GetFormatID(i));
        const uint32_t flags = static_cast<uint32_t>(TVX_GetFormatFlags(i));
        std::printf("  %-3d '%s' %-24s %-10s %s\n", static_cast<int>(i), TagText(id).c_str(),
                    Text(&TVX_GetFormatName, i).c_str(), Text(&TVX_GetFormatExtentions, i).c_str(),
                    Capabilities(flags).c_str());
    }
    PrintModules();
    // Both filters are printed before the results are combined, so a failure of the first does not
    // hide the second; either failure makes the exit code 1.
    const bool open = PrintFilter("open dialog filter", &TVX_GetOpenFilter);
    const bool save = PrintFilter("save dialog filter", &TVX_GetSaveFilter);
    return open && save ? kExitOk : kExitFailure;
}

}  // namespace tvxtool
