// The built-in BMP plug-in on the public bmpsuite corpus, through the
// library's exported fmt_ functions: every good file decodes to its reference
// picture, every other file decodes or fails with a plug-in result code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_host.h"
#include "fmt_prototypes.h"
#include "tvx_loader.h"

namespace {

using namespace tvxtest;

// Runs corpus files through the plug-in's function table and judges the resulting pages as RGB
// pictures. CorpusFiles turns the checksum list into relative paths, DecodeLikeHost fills a
// DecodedBmp from a file's bytes, and Compare sets its pixels against a PPM reference and counts
// the channels that differ. The tests read their files anew and share no state, so they can run in
// any order. They skip when BmpSuiteFolder returns an empty path. The printed tables are only a
// report; the ASSERT and EXPECT lines decide the outcome.
constexpr const char* kNoCorpus =
    "BMP conformance corpus not found: set TVX_BMPSUITE to its folder or place it at <source>/../shared/bmpsuite";

FmtTable Plugin() { return TVXTEST_FMT_TABLE(TVX); }

// Drops carriage returns and blank lines, so both line-ending styles give the same result. An
// unreadable file gives an empty list, just as an empty file does, so callers have to check the
// size themselves.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> lines;
    if (!ReadWholeFile(path, bytes)) return lines;
    std::string line;
    for (std::uint8_t c : bytes) {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    // Keeps a last line that has no closing line feed.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Every BMP file of the corpus, as listed in its checksum file.
std::vector<std::string> CorpusFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const std::string& line : Lines(folder + "/md5sums")) {
        // An entry is a checksum, blanks and a name; a line without a blank has no name and is
        // skipped.
        std::size_t at = line.find_first_of(" \t");
        if (at == std::string::npos) continue;
        // Steps over the blanks and the asterisk that md5sum puts before names read in binary
        // mode. With the "./" cut off below, "*./g/pal8.bmp" becomes "g/pal8.bmp", the form the
        // prefix tests rely on.
        std::string name = line.substr(line.find_first_not_of(" \t*", at));
        if (name.compare(0, 2, "./") == 0) name = name.substr(2);
        files.push_back(name);
    }
    return files;
}

// The cast shows a negative result code as its 32-bit pattern: -1 prints as 0xFFFFFFFF. That is
// ten characters and a terminator, which fit the 16 bytes.
std::string Hex(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The format indexes the array directly, so the order of the names must follow the values of the
// pixel format constants.
const char* FormatName(std::uint32_t format) {
    static const char* const names[] = {"Mono1", "Gray8", "Palette8", "Rgb24"};
    return format < 4 ? names[format] : "?";
}

std::string Shape(const DecodedBmp& page) {
    std::ostringstream text;
    text << page.info.width << "x" << page.info.height << " " << FormatName(page.info.pixelFormat);
    std::uint32_t bpp = 0;
    if (page.Field(TVX_TAG_BPP, bpp)) text << " bpp " << bpp;
    if (page.flags) text << " flags " << Hex(static_cast<std::int32_t>(page.flags));
    return text.str();
}

// Both counters also stay 0 when no pixels were compared, so zero counts mean a match only
// together with sameSize.
struct Comparison {
    bool sameSize = false;
    std::size_t offByOne = 0;  // channel values one level apart
    std::size_t worse = 0;     // channel values further apart
};

// Tells an unreadable reference from a picture of another size: both leave sameSize false, but
// only the first clears readable. Pixels are compared only when the dimensions agree, because the
// loop indexes the reference by the length of the decoded data.
Comparison Compare(const DecodedBmp& page, const std::string& ppm, bool* readable) {
    Comparison result;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> reference;
    *readable = ReadPpm(ppm, width, height, reference);
    if (!*readable || width != page.info.width || height != page.info.height) return result;
    result.sameSize = true;
    std::vector<std::uint8_t> decoded = ToRgb(page);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // Both bytes are promoted to int before the subtraction, so 0 - 255 gives -255 and not a
        // wrapped value.
        int d = std::abs(decoded[i] - reference[i]);
        if (d == 1) ++result.offByOne;
        if (d > 1) ++result.worse;
    }
    return result;
}

// The index names PNG pictures while Compare reads PPM files of the same name. Only the last
// extension is replaced; a name without a dot just gets ".ppm" added.
std::string PpmFor(const std::string& png) { return png.substr(0, png.rfind('.')) + ".ppm"; }

TEST(BmpSuite, GoodFilesDecodeToTheirReferencePictures) {
    const std::string folder = BmpSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << kNoCorpus;
    std::vector<std::string> index = Lines(folder + "/reference/index.tsv");
    ASSERT_GT(index.size(), 1u);
    std::set<std::string> listed;
    std::printf("%-24s %-34s %s\n", "file", "page", "result");
    for (std::size_t i = 1; i < index.size(); ++i) {
        std::istringstream fields(index[i]);
        std::string file, reference;
        // Extraction splits at white space, so names can't contain blanks; further columns are
        // ignored.
        fields >> file >> reference;
        // Recorded before decoding, so that a file which fails to decode isn't also reported as
        // having no reference.
        listed.insert(file);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(folder + "/" + file, bytes)) << file;
        DecodedBmp page;
        DecodeLikeHost(Plugin(), bytes, page);
        std::string outcome;
        // A failed decode is recorded without leaving the test, so the remaining files still get
        // their line in the table.
        if (page.result != 0) {
            outcome = "failed " + Hex(page.result);
            ADD_FAILURE() << file << ": " << outcome;
        } else {
            bool readable = false;
            Comparison c = Compare(page, folder + "/reference/" + PpmFor(reference), &readable);
            ASSERT_TRUE(readable) << reference;
            // A picture of non-square pixels is referenced as shown stretched
            // to square pixels ("-v"); reading keeps the stored pixels, which
            // its "-e" picture shows as they are.
            const std::size_t stretched = reference.rfind("-v.");
            // Tried only after the sizes differ. The two suffixes are equally long, so "x-v.png"
            // becomes "x-e.png" in place before PpmFor changes the extension.
            if (!c.sameSize && stretched != std::string::npos) {
                reference.replace(stretched, 2, "-e");
                c = Compare(page, folder + "/reference/" + PpmFor(reference), &readable);
                ASSERT_TRUE(readable) << reference;
            }
            // 16-bit channels are widened to 8 bits; one level of difference
            // is allowed there only.
            std::uint32_t bpp = 0;
            // Without a bpp field no tolerance is given.
            const bool widened = page.Field(TVX_TAG_BPP, bpp) && bpp == 16;
            if (!c.sameSize)
                outcome = "size differs from " + reference;
            else if (c.worse == 0 && c.offByOne == 0)
                outcome = "matches " + reference + " exactly";
            else
                outcome = "differs from " + reference + ": " + std::to_string(c.offByOne) + " values by 1, " +
                          std::to_string(c.worse) + " by more";
            EXPECT_TRUE(c.sameSize && c.worse == 0 && (c.offByOne == 0 || widened)) << file << ": " << outcome;
        }
        // The string from Shape is a temporary that lives until the end of the full expression, so
        // its c_str pointer is valid throughout the printf call.
        std::printf("%-24s %-34s %s\n", file.c_str(), page.result == 0 ? Shape(page).c_str() : "-", outcome.c_str());
    }
    // Every good file has its reference.
    for (const std::string& file : CorpusFiles(folder)) {
        // The index must write its names in the same "g/..." form as the checksum file for this
        // lookup to succeed.
        if (file.compare(0, 2, "g/") == 0) {
            EXPECT_TRUE(listed.count(file)) << file << " has no reference";
        }
    }
}

// Questionable files whose picture is one of the good ones: other header
// sizes (OS/2 2.x headers of 16 and 64 bytes, a 52-byte header and a V5
// header carrying their masks), a short OS/2 palette, a data offset past a
// gap, and colour counts above 256.
TEST(BmpSuite, HeaderVariantsDecodeToTheGoodPicture) {
    const std::string folder = BmpSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << kNoCorpus;
    const struct {
        const char* file;
        const char* picture;
    } cases[] = {
        {"q/pal8os2v2.bmp", "pal8.ppm"},       {"q/pal8os2v2-16.bmp", "pal8.ppm"}, {"q/rgb32h52.bmp", "rgb24.ppm"},
        {"q/rgb32-xbgr.bmp", "rgb24.ppm"},     {"q/pal8os2sp.bmp", "pal8.ppm"},    {"q/pal8offs.bmp", "pal8.ppm"},
        {"q/pal8oversizepal.bmp", "pal8.ppm"}, {"q/rgb24largepal.bmp", "rgb24.ppm"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(folder + "/" + c.file, bytes)) << c.file;
        DecodedBmp page;
        DecodeLikeHost(Plugin(), bytes, page);
        ASSERT_EQ(0, page.result) << c.file;
        bool readable = false;
        Comparison match = Compare(page, folder + "/reference/" + c.picture, &readable);
        ASSERT_TRUE(readable) << c.picture;
        // Unlike the good 16-bit files, these get no tolerance of one level.
        EXPECT_TRUE(match.sameSize && match.worse == 0 && match.offByOne == 0) << c.file << " against " << c.picture;
    }
}

// Files whose file-size field is wrong (26 in a file of thousands of bytes)
// decode to the same page as the same bytes with the true size, which is
// the good picture.
TEST(BmpSuite, FilesWithAWrongSizeFieldDecodeAsWithTheTrueSize) {
    const std::string folder = BmpSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << kNoCorpus;
    for (const char* file : {"q/pal8os2-sz.bmp", "q/pal8os2v2-sz.bmp", "q/pal8os2v2-40sz.bmp"}) {
        SCOPED_TRACE(file);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(folder + "/" + file, bytes));
        ASSERT_GT(bytes.size(), 26u);
        // The size is stored lowest byte first at offset 2. The top byte is made unsigned before
        // its shift, since 128 or more shifted by 24 doesn't fit an int.
        const std::uint32_t field = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
        // Guards the premise: with a true size field both decodes would get the same bytes and
        // prove nothing.
        ASSERT_NE(bytes.size(), field) << "the corpus file has a true size field";
        std::vector<std::uint8_t> mended = bytes;
        // Writes the true size lowest byte first: 0x1234 becomes 34 12 00 00.
        for (int i = 0; i < 4; ++i) mended[2 + i] = static_cast<std::uint8_t>(bytes.size() >> (8 * i));
        DecodedBmp page, truth;
        DecodeLikeHost(Plugin(), bytes, page);
        DecodeLikeHost(Plugin(), mended, truth);
        ASSERT_EQ(0, truth.result);
        ASSERT_EQ(0, page.result);
        EXPECT_EQ(truth.info.width, page.info.width);
        EXPECT_EQ(truth.info.height, page.info.height);
        EXPECT_EQ(truth.info.pixelFormat, page.info.pixelFormat);
        EXPECT_EQ(truth.colourCount, page.colourCount);
        // Compares the whole array, so entries beyond colourCount have to agree too.
        EXPECT_EQ(0, std::memcmp(truth.colours, page.colours, sizeof page.colours));
        EXPECT_EQ(truth.bits, page.bits);
        bool readable = false;
        // Two equal pages could both be wrong, so the picture itself is checked as well.
        const Comparison c = Compare(page, folder + "/reference/pal8.ppm", &readable);
        ASSERT_TRUE(readable);
        EXPECT_TRUE(c.sameSize && c.worse == 0 && c.offByOne == 0);
    }
}

// A wrong picture doesn't fail this test, it is only printed. What fails it is a result code
// outside the set, an unreadable file or an empty list.
TEST(BmpSuite, QuestionableBadAndRelatedFilesDecodeOrFailCleanly) {
    const std::string folder = BmpSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << kNoCorpus;
    const std::set<std::int32_t> clearFailures = {TVX_FMT_FAILED_GENERIC, TVX_FMT_BAD_DATA, kPageTooLarge};
    std::size_t seen = 0, decoded = 0;
    std::printf("%-24s %-34s %s\n", "file", "page", "result");
    for (const std::string& file : CorpusFiles(folder)) {
        if (file.compare(0, 2, "g/") == 0) continue;
        ++seen;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(folder + "/" + file, bytes)) << file;
        DecodedBmp page;
        DecodeLikeHost(Plugin(), bytes, page);
        std::string outcome;
        if (page.result == 0) {
            ++decoded;
            outcome = "decoded";
            // Where the corpus has a picture of the same name, say whether it matches.
            std::string name = file.substr(2, file.rfind('.') - 2);
            bool readable = false;
            // The name has lost its two-character folder prefix and its extension, so
            // q/pal8offs.bmp looks for pal8offs.ppm. A missing picture is normal here and leaves
            // the outcome at "decoded".
            Comparison c = Compare(page, folder + "/reference/" + name + ".ppm", &readable);
            if (readable && c.sameSize)
                outcome += c.worse == 0 && c.offByOne == 0 ? ", matches " + name + " exactly"
                                                             : ", differs from " + name;
        } else {
            outcome = "refused " + Hex(page.result);
            EXPECT_TRUE(clearFailures.count(page.result)) << file << ": " << outcome;
        }
        std::printf("%-24s %-34s %s\n", file.c_str(), page.result == 0 ? Shape(page).c_str() : "-", outcome.c_str());
    }
    std::printf("%zu files, %zu decoded, %zu refused\n", seen, decoded, seen - decoded);
    // An unreadable checksum file gives no names, and the loop would then pass without testing a
    // file.
    EXPECT_GT(seen, 0u);
}

}  // namespace
