// The places an export lives, kept in step: its prototype and documentation
// block in include/tvx.h, its line in src/exports/tvx_core.def (same section,
// 4 bytes per argument, 8 per double), its method on the library object, the
// export in the built library, and, for exports that take an image, the
// table of refused handles. Read from the sources, so that an export added in one
// place and forgotten in another fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "handle_calls.h"
#include "tvx_loader.h"

namespace {

// Paths given to ReadText are joined to this folder, so the checks read the sources themselves,
// whatever the working directory of the test run is.
const std::string kRoot = TVX_SOURCE_DIR;

// A file that cannot be opened gives an empty string, not an error, so callers need a check of
// their own; SetUp does this for the header. Binary mode keeps the bytes as they are, so offsets
// into the text match the file, and a "\r" before a line's end is left for Trim to remove.
std::string ReadText(const std::string& relative) {
    std::ifstream in(kRoot + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Text that is all blanks has no first character to keep, and substr with npos as its start
    // would throw.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Parameter {
    std::string type, name;
};

struct Prototype {
    std::string name;
    std::vector<Parameter> parameters;
    std::string section;  // the header's section title, lower case
    std::string block;    // the comment right before it, without its markers; "" when none
    bool windowsOnly = false;  // declared inside "#ifdef _WIN32": the Linux build leaves it out
};

// The parameters of "(...)": split at the commas, "(void)" is none.
std::vector<Parameter> ParametersOf(const std::string& list) {
    std::vector<Parameter> parameters;
    // Both "(void)" and "()" must count as no parameters; without this the loop below would add
    // one entry even for an empty list.
    if (Trim(list) == "void" || Trim(list).empty()) return parameters;
    std::size_t start = 0;
    int depth = 0;
    // The loop runs one step past the last character, so that the end of the list closes the last
    // parameter just as a comma closes the others. The index is checked before each access for
    // that reason.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '(') ++depth;
        if (i < list.size() && list[i] == ')') --depth;
        // Only a comma at depth 0 separates parameters; one inside nested parentheses, as in a
        // function pointer's own argument list, stays part of its parameter.
        if (i == list.size() || (list[i] == ',' && depth == 0)) {
            const std::string text = Trim(list.substr(start, i - start));
            // The name begins after the last space or star: "void* dc" gives type "void*" and name
            // "dc", and "char *text" gives "char *" and "text". With neither character, npos + 1
            // wraps to 0, so the type is empty and the whole text becomes the name.
            std::size_t nameStart = text.find_last_of(" *");
            parameters.push_back({Trim(text.substr(0, nameStart + 1)), text.substr(nameStart + 1)});
            start = i + 1;
        }
    }
    return parameters;
}

// The text of a comment without "/*", "*/" and the " * " that starts its lines.
std::string CommentText(const std::string& comment) {
    // Two characters go at each end, so the argument must be a complete comment with both of its
    // markers.
    std::istringstream lines(comment.substr(2, comment.size() - 4));
    std::string line, text;
    while (std::getline(lines, line)) {
        line = Trim(line);
        // Once the star and the blanks around it are gone, each line starts in its first column.
        // BlockFault depends on this when it looks for a label directly after a line break.
        if (line.rfind("*", 0) == 0) line = Trim(line.substr(1));
        text += line + "\n";
    }
    return Trim(text);
}

// For each line start of the header, whether the line lies in a part
// compiled for Windows only: inside "#ifdef _WIN32" or "#if defined(_WIN32)"
// up to its "#else", "#elif" or "#endif", at any depth of conditionals.
std::map<std::size_t, bool> WindowsOnlyLines(const std::string& header) {
    std::map<std::size_t, bool> lines;
    std::vector<bool> open;  // one entry per conditional: its current branch is Windows only
    std::size_t at = 0;
    // The bound includes header.size(), so a header that ends in a line break also gets an entry
    // for the empty line after it. On the last line find gives npos, min turns that into the size,
    // and the step to end + 1 then ends the loop.
    while (at <= header.size()) {
        const std::size_t end = std::min(header.find('\n', at), header.size());
        const std::string line = Trim(header.substr(at, end - at));
        std::string directive;
        if (line.rfind("#", 0) == 0) {
            // Reading the directive as a word allows blanks after the "#", so "#  if" and "#if"
            // are treated alike.
            std::istringstream words(line.substr(1));
            words >> directive;
        }
        if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
            std::string rest = Trim(line.substr(line.find(directive) + directive.size()));
            // Each conditional is pushed, whether it is about Windows or not, so that its "#endif"
            // pops its own entry and not that of an outer one. The condition is compared as a
            // whole: more text after it on the line, such as a comment, means the branch is not
            // marked.
            open.push_back((directive == "ifdef" && rest == "_WIN32") ||
                           (directive == "if" && (rest == "defined(_WIN32)" || rest == "defined _WIN32")));
        } else if ((directive == "else" || directive == "elif") && !open.empty()) {
            open.back() = false;
        } else if (directive == "endif" && !open.empty()) {
            open.pop_back();
        }
        // The entry is made after the directive has taken effect, so an "#ifdef _WIN32" line is
        // itself marked and its "#else" line is not. One true entry at any depth is enough, which
        // keeps lines marked inside an unrelated "#ifdef" nested in the Windows part.
        lines[at] = std::find(open.begin(), open.end(), true) != open.end();
        at = end + 1;
    }
    return lines;
}

// Every TVX_API prototype of the public header, in order.
std::vector<Prototype> HeaderPrototypes(const std::string& header) {
    const std::map<std::size_t, bool> windowsOnly = WindowsOnlyLines(header);
    std::vector<Prototype> prototypes;
    std::string section, lastComment;
    std::size_t lastCommentEnd = std::string::npos;
    std::size_t at = 0;
    while (at < header.size()) {
        const std::size_t comment = header.find("/*", at);
        // The line break in the search text limits matches to the start of a line, so "#define
        // TVX_API" is passed over. The match therefore points at the line break, and the prototype
        // starts at api + 1.
        const std::size_t api = header.find("\nTVX_API ", at);
        if (comment == std::string::npos && api == std::string::npos) break;
        if (comment != std::string::npos && (api == std::string::npos || comment < api)) {
            const std::size_t end = header.find("*/", comment + 2);
            if (end == std::string::npos) break;
            const std::string text = header.substr(comment, end + 2 - comment);
            if (text.rfind("/* ----", 0) == 0) {
                std::string title = Trim(text.substr(7, text.size() - 9));
                title = Trim(title.substr(0, title.find(" --")));
                section = Lower(title);
                // A section title must not pass for documentation, and it also cuts off an earlier
                // comment from the prototypes of the new section.
                lastCommentEnd = std::string::npos;
            } else {
                lastComment = text;
                lastCommentEnd = end + 2;
            }
            at = end + 2;
            continue;
        }
        const std::size_t statementEnd = header.find(';', api);
        const std::string statement = header.substr(api + 1, statementEnd - api - 1);
        const std::size_t open = statement.find('(');
        // The last closing parenthesis is taken, so that parentheses inside the parameter list do
        // not end it early.
        const std::size_t close = statement.rfind(')');
        std::string head = Trim(statement.substr(0, open));
        Prototype prototype;
        // The name is the last word before the parenthesis: "TVX_API TVX_RESULT TVX_CALL TVX_A"
        // gives "TVX_A".
        prototype.name = head.substr(head.find_last_of(" *") + 1);
        prototype.parameters = ParametersOf(statement.substr(open + 1, close - open - 1));
        prototype.section = section;
        // The map has line starts as its keys, and at() throws for any other offset; api + 1 is
        // the character after a line break, so it is present.
        prototype.windowsOnly = windowsOnly.at(api + 1);
        // Only blanks may stand between the comment and the prototype. A preprocessor line such as
        // "#ifdef _WIN32" between them detaches the block, so it has to go above the comment.
        const bool attached =
            lastCommentEnd != std::string::npos && Trim(header.substr(lastCommentEnd, api - lastCommentEnd)).empty();
        prototype.block = attached ? CommentText(lastComment) : "";
        prototypes.push_back(prototype);
        // A comment documents one prototype only; without this reset the rule would rest on the
        // blank check alone.
        lastCommentEnd = std::string::npos;
        at = statementEnd + 1;
    }
    return prototypes;
}

struct DefEntry {
    std::string name;
    int bytes;
    std::string section;
};

// Entries are read as "name@bytes". Every line that starts with ";" becomes the current section,
// so a remark on a line of its own between exports would change the section of all entries after
// it.
std::vector<DefEntry> DefEntries(const std::string& def) {
    std::vector<DefEntry> entries;
    std::istringstream lines(def);
    std::string line, section;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.rfind(";", 0) == 0) {
            section = Lower(Trim(line.substr(1)));
            continue;
        }
        const std::size_t at = line.find('@');
        // Lines without "@", such as the EXPORTS keyword, name no entry.
        if (at == std::string::npos || line.rfind("LIBRARY", 0) == 0) continue;
        // stoi stops at the first character that is not a digit, so text after the size does no
        // harm, but it throws when no number follows the "@".
        entries.push_back({line.substr(0, at), std::stoi(line.substr(at + 1)), section});
    }
    return entries;
}

// The names of the result codes the header defines.
std::set<std::string> ResultCodeNames(const std::string& header) {
    std::set<std::string> names;
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        // A code counts only when its define starts the line and its value is written with exactly
        // this cast and leading digits; other TVX_ constants are passed over.
        if (line.rfind("#define TVX_", 0) != 0 || line.find("((TVX_RESULT)0xFFFF") == std::string::npos) continue;
        std::istringstream words(line);
        std::string define, name;
        words >> define >> name;
        names.insert(name);
    }
    return names;
}

// The bytes the arguments take on the stack: 8 for a double or a 64-bit
// integer, 4 for anything else.
int StackBytes(const std::vector<Parameter>& parameters) {
    int bytes = 0;
    for (const Parameter& p : parameters)
        bytes += p.type == "double" || p.type == "int64_t" || p.type == "uint64_t" ? 8 : 4;
    return bytes;
}

bool TakesAnImage(const Prototype& prototype) {
    for (const Parameter& p : prototype.parameters)
        if (p.type == "TVX_IMAGE") return true;
    return false;
}

bool TakesAColour(const Prototype& prototype) {
    // Part of the name is enough, in either case, so both the "colour" and the "color" spelling
    // are found.
    for (const Parameter& p : prototype.parameters)
        if (Lower(p.name).find("colo") != std::string::npos) return true;
    return false;
}

class ExportList : public ::testing::Test {
protected:
    // The lower limits keep the tests from passing on nothing: if a parser stopped recognising its
    // file, the loops over its result would be empty. The .def file must list more than the header
    // because it also holds the fmt_ exports. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        header_ = ReadText("include/tvx.h");
        ASSERT_FALSE(header_.empty()) << "include/tvx.h not found under " << kRoot;
        prototypes_ = HeaderPrototypes(header_);
        defEntries_ = DefEntries(ReadText("src/exports/tvx_core.def"));
        ASSERT_GT(prototypes_.size(), 50u);
        ASSERT_GT(defEntries_.size(), prototypes_.size());
    }
    std::string header_;
    std::vector<Prototype> prototypes_;
    std::vector<DefEntry> defEntries_;
};

TEST_F(ExportList, HeaderAndModuleDefinitionNameTheSameExportsWithTheirStdcallSizes) {
    // The pointers refer to elements of defEntries_, which must not change while the map is in
    // use.
    std::map<std::string, const DefEntry*> def;
    for (const DefEntry& entry : defEntries_) {
        EXPECT_TRUE(def.emplace(entry.name, &entry).second) << entry.name << " twice in the .def file";
    }
    std::set<std::string> declared;
    for (const Prototype& prototype : prototypes_) {
        SCOPED_TRACE(prototype.name);
        EXPECT_TRUE(declared.insert(prototype.name).second) << "declared twice";
        EXPECT_EQ(0u, prototype.name.rfind("TVX_", 0));
        const auto found = def.find(prototype.name);
        if (found == def.end()) {
            ADD_FAILURE() << "in tvx.h but not in tvx_core.def";
            continue;
        }
        EXPECT_EQ(StackBytes(prototype.parameters), found->second->bytes)
            << "stdcall size of " << prototype.parameters.size() << " arguments";
        EXPECT_EQ(prototype.section, found->second->section) << "sections differ";
    }
    // The loop above finds exports missing from the .def file; this one finds the reverse. The
    // fmt_ names are left out, as they are declared in the plug-in header.
    for (const DefEntry& entry : defEntries_) {
        if (entry.name.rfind("TVX_", 0) != 0) continue;
        EXPECT_TRUE(declared.count(entry.name)) << entry.name << " not in tvx.h";
    }
}

TEST_F(ExportList, ThePluginFunctionsAreTheFifteenOfThePluginHeader) {
    const std::string plugin = ReadText("include/tvx_plugin.h");
    std::map<std::string, int> typedefs;  // fmt_ name -> argument count
    for (std::size_t at = plugin.find("(TVX_CALL *TVX_fmt_"); at != std::string::npos;
         at = plugin.find("(TVX_CALL *TVX_fmt_", at + 1)) {
        // The offset skips "(TVX_CALL *TVX_", which is 15 characters, so the key starts at "fmt_"
        // like the names in the .def file.
        const std::size_t nameStart = at + 15;
        const std::size_t nameEnd = plugin.find(')', nameStart);
        const std::size_t open = plugin.find('(', nameEnd);
        const std::size_t close = plugin.find(");", open);
        typedefs[plugin.substr(nameStart, nameEnd - nameStart)] =
            static_cast<int>(ParametersOf(plugin.substr(open + 1, close - open - 1)).size());
    }
    ASSERT_EQ(16u, typedefs.size()) << "fifteen functions and the optional fmt_SetHostFunctions";
    std::set<std::string> exported;
    for (const DefEntry& entry : defEntries_) {
        if (entry.name.rfind("fmt_", 0) != 0) continue;
        exported.insert(entry.name);
        // This check must come before the lookup below, since operator[] would add a missing name
        // with a count of 0.
        ASSERT_TRUE(typedefs.count(entry.name)) << entry.name;
        // Every argument is counted as 4 bytes, so a plug-in function with a double or 64-bit
        // argument would need StackBytes here instead.
        EXPECT_EQ(4 * typedefs[entry.name], entry.bytes) << entry.name;
    }
    EXPECT_EQ(15u, exported.size());
    EXPECT_FALSE(exported.count("fmt_SetHostFunctions")) << "the library lends host functions, it takes none";
}

// The section of the exports that only the Windows build has.
const char kWindowsSection[] = "windows display and clipboard";

TEST_F(ExportList, TheWindowsDisplayExportsAndOnlyThemAreMarkedForWindows) {
    std::size_t marked = 0;
    for (const Prototype& prototype : prototypes_) {
        SCOPED_TRACE(prototype.name);
        // Comparing the two conditions for equality catches both mistakes: an export of this
        // section outside the conditional, and one of another section inside it.
        EXPECT_EQ(prototype.section == kWindowsSection, prototype.windowsOnly)
            << "the exports of the section \"" << kWindowsSection << "\", and no others, go inside #ifdef _WIN32";
        if (prototype.windowsOnly) ++marked;
    }
    EXPECT_GE(marked, 6u);
}

TEST_F(ExportList, EveryExportIsInTheBuiltLibraryAndHasItsMethod) {
    const std::string library = ReadText("src/frame/image_library.h");
    std::set<std::string> windowsOnly;
    for (const Prototype& prototype : prototypes_)
        if (prototype.windowsOnly) windowsOnly.insert(prototype.name);
    for (const DefEntry& entry : defEntries_) {
#ifndef _WIN32
        if (windowsOnly.count(entry.name)) {
            // Absence is tested too, so the header's conditional and the contents of the built
            // library cannot drift apart on this platform.
            EXPECT_EQ(nullptr, tvxtest::FindExport(entry.name.c_str()))
                << entry.name << " is exported, but tvx.h says the Linux build leaves it out";
            continue;
        }
#endif
        EXPECT_NE(nullptr, tvxtest::FindExport(entry.name.c_str())) << entry.name << " is not exported";
        if (entry.name.rfind("TVX_", 0) != 0) continue;
        // The search is for plain text: TVX_GetPixel needs "ResultCode GetPixel(" in the header,
        // with a single space and the return type on the same line.
        const std::string method = "ResultCode " + entry.name.substr(4) + "(";
        EXPECT_NE(std::string::npos, library.find(method)) << "no method " << method << ") on the library object";
    }
}

TEST_F(ExportList, EveryExportThatTakesAnImageIsInTheTableOfRefusedHandles) {
    std::set<std::string> refused;
    for (const tvxtest::HandleCall& call : tvxtest::HandleCalls()) {
        const std::string name = call.name;
        // Only the first word of a call's name is the export, so several cases for one export can
        // be told apart by text after a space. Without a space the whole name is kept.
        refused.insert(name.substr(0, name.find(' ')));
    }
    std::size_t takingAnImage = 0;
    for (const Prototype& prototype : prototypes_) {
        if (!TakesAnImage(prototype)) continue;
#ifndef _WIN32
        if (prototype.windowsOnly) continue;  // not in this build
#endif
        ++takingAnImage;
        EXPECT_TRUE(refused.count(prototype.name))
            << prototype.name << " takes an image but is not in the refused-handles table "
            << "(add it with tvxtest::HandleCallRegistration)";
    }
    EXPECT_GT(takingAnImage, 40u);
}

// The parts every documentation block has, in this order, each starting a
// line: "TVX_Name: what it does", then these labels.
const char* const kParts[] = {"Arguments:", "Pages:", "Progress:", "Colours:", "Format after:", "Failures:"};

// What is missing or wrong in a block, or "". `codes` are the result codes,
// `exports` the names a block may refer to.
std::string BlockFault(const Prototype& prototype, const std::set<std::string>& codes,
                       const std::set<std::string>& exports) {
    // The checks run from the block's outline to its details, and the first fault found is
    // returned. The later ones use the positions in starts, so they rely on all the labels having
    // been found in order.
    const std::string& block = prototype.block;
    if (block.empty()) return "no documentation block right before the prototype";
    if (block.rfind(prototype.name + ":", 0) != 0) return "the block does not start with \"" + prototype.name + ":\"";
    std::vector<std::size_t> starts;
    for (const char* part : kParts) {
        // Each search starts at the top of the block, so a label in the wrong place is still found
        // and reported as out of order, not as missing.
        const std::size_t at = block.find("\n" + std::string(part));
        if (at == std::string::npos) return std::string("no line starting with \"") + part + "\"";
        if (block.find("\n" + std::string(part), at + 1) != std::string::npos)
            return std::string("\"") + part + "\" twice";
        if (!starts.empty() && at < starts.back()) return std::string("\"") + part + "\" out of order";
        starts.push_back(at);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The 1 skips the line break that the stored position points at.
        const std::size_t from = starts[i] + 1 + std::string(kParts[i]).size();
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] : block.size();
        if (Trim(block.substr(from, to - from)).empty()) return std::string("\"") + kParts[i] + "\" is empty";
    }
    // The text between the name's colon and "Arguments:" is checked. For "TVX_Paint: paints." the
    // name has 9 characters and the label's line break is at 18, so 18 - 9 - 1 = 8 characters are
    // taken, " paints.".
    if (Trim(block.substr(prototype.name.size() + 1, starts[0] - prototype.name.size() - 1)).empty())
        return "the block does not say what the function does";
    // The indexes follow the order of kParts: 3 is "Colours:", 4 is "Format after:" and 5 is
    // "Failures:". A change to that table must be carried over here.
    const std::string colours = block.substr(starts[3], starts[4] - starts[3]);
    // Line breaks are kept in the block, so the two words must stand on the same line to be found.
    if (TakesAColour(prototype) && colours.find("Windows colour") == std::string::npos)
        return "a colour argument, but \"Colours:\" does not say that it is a Windows colour value";
    const std::string failures = block.substr(starts[5]);
    std::set<std::string> named;
    for (std::size_t at = failures.find("TVX_"); at != std::string::npos; at = failures.find("TVX_", at + 1)) {
        std::size_t end = at + 4;
        bool upperCase = true;
        while (end < failures.size() &&
               (std::isalnum(static_cast<unsigned char>(failures[end])) || failures[end] == '_')) {
            if (std::islower(static_cast<unsigned char>(failures[end]))) upperCase = false;
            ++end;
        }
        const std::string word = failures.substr(at, end - at);
        // Upper case names a result code; mixed case refers to another export.
        if (upperCase && !codes.count(word)) return "\"Failures:\" names " + word + ", which is not a result code";
        if (!upperCase && !exports.count(word)) return "\"Failures:\" refers to " + word + ", which is no export";
        named.insert(word);
    }
    // An export that takes an image must name both of these codes, whatever else it lists.
    if (TakesAnImage(prototype))
        for (const char* code : {"TVX_BUSY", "TVX_INVALID_ARGUMENT"})
            if (!named.count(code)) return std::string("\"Failures:\" leaves out ") + code;
    return "";
}

TEST_F(ExportList, EveryPrototypeHasItsDocumentationBlock) {
    const std::set<std::string> codes = ResultCodeNames(header_);
    // The count is fixed, so a new result code in the header means changing this number as well.
    ASSERT_EQ(17u, codes.size());
    std::set<std::string> exports;
    for (const Prototype& prototype : prototypes_) exports.insert(prototype.name);
    // Faults are collected first, so that one run lists every export whose block needs work.
    std::vector<std::string> faults;
    for (const Prototype& prototype : prototypes_) {
        const std::string fault = BlockFault(prototype, codes, exports);
        if (!fault.empty()) faults.push_back(prototype.name + ": " + fault);
    }
    std::ostringstream report;
    for (const std::string& fault : faults) report << "\n  " << fault;
    EXPECT_TRUE(faults.empty()) << faults.size()
                                << " export(s) lack a complete block (see the head of tvx.h):" << report.str();
}

// The checks themselves, on blocks made for the purpose.
TEST(ExportListChecks, ABlockWithAMissingOrWrongPartIsCaught) {
    const std::set<std::string> codes = {"TVX_BUSY", "TVX_INVALID_ARGUMENT", "TVX_FAILED_GENERIC"};
    Prototype p;
    p.name = "TVX_Paint";
    p.parameters = ParametersOf("TVX_IMAGE image, int32_t page, uint32_t colour");
    ASSERT_EQ(3u, p.parameters.size());
    EXPECT_EQ("colour", p.parameters[2].name);
    const std::string good =
        "TVX_Paint: paints.\nArguments: page 0 to count - 1.\nPages: one.\nProgress: none.\n"
        "Colours: colour is a Windows colour value.\nFormat after: unchanged.\n"
        "Failures: TVX_BUSY; TVX_INVALID_ARGUMENT; TVX_FAILED_GENERIC.";
    const std::set<std::string> exports = {"TVX_Paint", "TVX_Fill"};
    p.block = good;
    EXPECT_EQ("", BlockFault(p, codes, exports));
    p.block = good + " As for TVX_Fill.";
    EXPECT_EQ("", BlockFault(p, codes, exports));
    // Each pair spoils one rule of BlockFault. The fourth, for example, puts a second "Failures:"
    // line before "Format after:", and the last names a mixed-case word that is no export.
    const struct {
        std::string from, to;
    } breaks[] = {
        {"TVX_Paint:", "TVX_Other:"},
        {"\nPages: one.", ""},
        {"Progress: none.\n", ""},
        {"Format after: unchanged.\nFailures:", "Failures: TVX_BUSY.\nFormat after: unchanged.\nFailures:"},
        {"Colours: colour is a Windows colour value.", "Colours: blue in the low byte."},
        {"TVX_BUSY; ", ""},
        {"TVX_FAILED_GENERIC.", "TVX_FAILED_GENERICS."},
        {"Progress: none.", "Progress:"},
        {"TVX_FAILED_GENERIC.", "those of TVX_Fil."},
    };
    for (const auto& b : breaks) {
        // Starting again from the good block keeps each case to a single fault. Each "from" text
        // must occur in it, since replace throws when find gives npos.
        p.block = good;
        p.block.replace(p.block.find(b.from), b.from.size(), b.to);
        EXPECT_NE("", BlockFault(p, codes, exports)) << p.block;
    }
    EXPECT_TRUE(ParametersOf("void").empty());
}

TEST(ExportListChecks, PrototypesInsideTheWindowsConditionalAreMarked) {
    const std::string header =
        "#ifndef TVX_API\n#  if defined(_WIN32)\n#    define TVX_API x\n#  else\n#    define TVX_API\n#  endif\n"
        "#endif\n/* ---- One ---- */\nTVX_API TVX_RESULT TVX_CALL TVX_A(void);\n#ifdef _WIN32\n"
        "TVX_API TVX_RESULT TVX_CALL TVX_B(void* dc);\n#ifdef TVX_OTHER\n#endif\n"
        "TVX_API TVX_RESULT TVX_CALL TVX_C(void);\n#else\nTVX_API TVX_RESULT TVX_CALL TVX_D(void);\n"
        "#endif /* _WIN32 */\nTVX_API TVX_RESULT TVX_CALL TVX_E(void);\n";
    const std::vector<Prototype> prototypes = HeaderPrototypes(header);
    ASSERT_EQ(5u, prototypes.size());
    // TVX_C stays marked because the nested "#endif" closes only the TVX_OTHER conditional; TVX_D
    // comes after the "#else" and TVX_E after the end.
    const bool expected[] = {false, true, true, false, false};
    for (std::size_t i = 0; i < prototypes.size(); ++i)
        EXPECT_EQ(expected[i], prototypes[i].windowsOnly) << prototypes[i].name;
    const std::map<std::size_t, bool> lines = WindowsOnlyLines(header);
    EXPECT_TRUE(lines.at(header.find("#    define TVX_API x")));
    // The line break in the search text tells this define, in the "#else" branch, from the one
    // above that ends in "x".
    EXPECT_FALSE(lines.at(header.find("#    define TVX_API\n")));
}

}  // namespace
