// The PNG plug-in (fmt_png beside the library): the PngSuite conformance
// corpus read through the library against its reference pictures, pages of
// every format written by the plug-in and read back, the save check, the
// progress protocol with a stop at every call, and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_host.h"
#include "format_pages.h"
#include "plugin_module.h"
#include "tvx_loader.h"

using namespace tvxtest;

namespace {

// Fetches the plug-in's function table by module name. The tests reach the plug-in two ways:
// through this table, as DecodeDirectly, EncodeDirectly and the VerifySaveFMT calls do, and
// through the library's TVX(...) exports, which have to find the plug-in themselves.
const FmtTable& Png() { return PluginModule("fmt_png"); }

// The corpus: TVX_PNGSUITE, else pngsuite in the shared test data beside the checkout.
std::string PngSuiteFolder() {
    std::vector<std::string> candidates;
    if (const char* named = std::getenv("TVX_PNGSUITE")) candidates.emplace_back(named);
    candidates.emplace_back(std::string(TVX_SHARED_DIR) + "/pngsuite");
#ifdef _WIN32
    // The bound n is taken before the loop because push_back makes the vector grow; with a live
    // size the loop would also visit the entries it adds. A Unix path gets a second form with Z:,
    // the drive under which Wine shows the Unix root.
    for (std::size_t i = 0, n = candidates.size(); i < n; ++i)
        if (!candidates[i].empty() && candidates[i][0] == '/') candidates.push_back("Z:" + candidates[i]);
#endif
    // The first folder whose index opens wins, so the environment variable goes before the shared
    // test data. A named folder without reference/index.tsv is passed over without an error.
    for (const std::string& folder : candidates)
        if (std::ifstream(folder + "/reference/index.tsv")) return folder;
    // An empty string means that no corpus was found; both PngSuite tests then skip instead of
    // failing.
    return std::string();
}

struct SuiteFile {
    std::string name;       // e.g. "basn0g01"
    std::string reference;  // path of the PPM, relative to the corpus
    std::string note;
};

// Reads one tab-separated record per line: path of the PNG, path of the reference, note. Blank
// lines and lines starting with # are left out. An index that can't be opened gives an empty list,
// which the tests' minimum counts turn into a failure.
std::vector<SuiteFile> SuiteFiles(const std::string& folder) {
    std::vector<SuiteFile> files;
    std::ifstream index(folder + "/reference/index.tsv");
    std::string line;
    while (std::getline(index, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SuiteFile file;
        std::string path;
        std::getline(fields, path, '\t');
        std::getline(fields, file.reference, '\t');
        // Without a delimiter this takes the rest of the line, so a tab inside the note survives,
        // and a record without a third field leaves the note empty.
        std::getline(fields, file.note);
        // Cuts the folder and the four characters of ".png". For "png/basn0g01.png" the slash is
        // at 3 and the size 16, so 16 - 3 - 5 = 8 characters from position 4 give "basn0g01". A
        // path without a slash works too: npos + 1 wraps to 0 and the count becomes size - 4.
        file.name = path.substr(path.rfind('/') + 1, path.size() - path.rfind('/') - 5);
        files.push_back(file);
    }
    return files;
}

// Reads a big-endian number, the byte order of PNG. The bytes are widened before the shift,
// because a uint8_t would be promoted to a signed int and a first byte of 0x80 or more would run
// into its sign bit. Four bytes must be readable at p.
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// What the file's chunks say, read here independently of the plug-in.
struct Chunks {
    // The defaults stand for a chunk that was not met: -1 can't come out of a header byte or a
    // resolution, so the tests can tell "absent" from zero.
    std::uint32_t width = 0, height = 0;
    int depth = 0, colourType = -1, interlace = -1;
    std::int64_t dpiX = -1, dpiY = -1;  // from a pHYs chunk in metres
};

Chunks ReadChunks(const std::vector<std::uint8_t>& file) {
    Chunks chunks;
    // Starts behind the 8-byte signature. A chunk takes 12 bytes beside its data: length, type and
    // checksum of 4 each, so with fewer than 12 bytes left there is no further chunk.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Be32(&file[at]);
        // The loop condition guarantees that the subtraction doesn't go below zero. A length that
        // reaches past the end stops the walk and keeps what was read before it.
        if (length > file.size() - at - 12) break;
        const std::uint8_t* data = &file[at + 8];
        // The length check covers the reads up to data[12]. The checksum is not looked at here.
        if (std::memcmp(&file[at + 4], "IHDR", 4) == 0 && length >= 13) {
            chunks.width = Be32(data);
            chunks.height = Be32(data + 4);
            chunks.depth = data[8];
            chunks.colourType = data[9];
            chunks.interlace = data[12];
        } else if (std::memcmp(&file[at + 4], "pHYs", 4) == 0 && length == 9 && data[8] == 1) {
            // Pixels per metre times 0.0254, rounded to the nearest whole number: 11811 * 254 +
            // 5000 = 3004994, divided by 10000 is 300. The product needs 64 bits because a 32-bit
            // value times 254 can overflow. A pHYs chunk with a unit other than 1 leaves both
            // values at -1.
            chunks.dpiX = (static_cast<std::int64_t>(Be32(data)) * 254 + 5000) / 10000;
            chunks.dpiY = (static_cast<std::int64_t>(Be32(data + 4)) * 254 + 5000) / 10000;
        }
        at += 12 + length;
    }
    return chunks;
}

// The page format for a colour type and depth: 1-bit grey and palette to
// Mono1, grey (with or without alpha) to Gray8, palette to Palette8, the
// rest to Rgb24.
std::int32_t ExpectedFormat(int colourType, int depth) {
    // Has to come before the two lines below, which would send 1-bit grey to Gray8 and 1-bit
    // palettes to Palette8. Grey of 2, 4 or 16 bits falls through to Gray8.
    if (depth == 1 && (colourType == 0 || colourType == 3)) return TVX_MONO1;
    if (colourType == 0 || colourType == 4) return TVX_GRAY8;
    return colourType == 3 ? TVX_PALETTE8 : TVX_RGB24;
}

// Packs each red, green, blue triple of a reference picture into 0xRRGGBB, the form in which
// PageColours is compared with it.
std::vector<std::uint32_t> ToColours(const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint32_t> colours(rgb.size() / 3);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 | static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 |
                     rgb[3 * i + 2];
    return colours;
}

// Hands on the library's result unchecked. It is a handle to be removed by the caller unless
// TVX_FAILED says that it is an error code.
TVX_IMAGE ReadMemory(const std::vector<std::uint8_t>& file) {
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// Steps a linear congruential generator modulo 2^32 and returns the top byte, since the low bits
// of such a generator repeat after short periods. The state belongs to the caller, so equal seeds
// give equal content.
std::uint32_t LcgByte(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
}

}  // namespace

// Reads each valid file twice: through the library, where pixels, page format, interlacing and
// resolution are compared with the reference picture and with ReadChunks, and then straight from
// the plug-in for the bits per pixel and the flags.
TEST(PngSuite, EveryValidFileReadsAsItsReferencePicture) {
    const std::string folder = PngSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << "PngSuite not found (../shared/pngsuite)";
    int checked = 0;
    for (const SuiteFile& file : SuiteFiles(folder)) {
        // Names starting with x mark the corrupt files, which CorruptFilesAreRefused takes.
        if (file.name[0] == 'x') continue;
        SCOPED_TRACE(file.name);
        std::vector<std::uint8_t> bytes, rgb;
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(ReadWholeFile(folder + "/png/" + file.name + ".png", bytes));
        ASSERT_TRUE(ReadPpm(folder + "/" + file.reference, width, height, rgb));
        const Chunks chunks = ReadChunks(bytes);

        TVX_IMAGE image = TVX(TVX_ReadImageFromFile)((folder + "/png/" + file.name + ".png").c_str(), nullptr, 0);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        EXPECT_EQ(ExpectedFormat(chunks.colourType, chunks.depth), PageFormat(image, 0));
        // 16-bit samples are rounded where the references keep the high
        // byte, and alpha is composited with rounding: one level apart at most.
        const bool approximate = file.note.find("16-bit") != std::string::npos || chunks.depth == 16 ||
                                 file.note.find("transparency") != std::string::npos;
        EXPECT_LE(LargestDifference(ToColours(rgb), PageColours(image, 0)), approximate ? 1 : 0);
        int32_t value = -1, dpiX = -1, dpiY = -1;
        EXPECT_EQ(0, TVX(TVX_GetInterlaced)(image, 0, &value));
        EXPECT_EQ(chunks.interlace, value);
        EXPECT_EQ(0, TVX(TVX_GetSrcFormat)(image, 0, &value));
        EXPECT_EQ(static_cast<int32_t>(TVX_TAG('P', 'N', 'G', ' ')), value);
        // Only a pHYs chunk in metres counts as a resolution. Without one the library has to
        // report the field as missing and not a default value.
        if (chunks.dpiX >= 0) {
            EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
            EXPECT_EQ(chunks.dpiX, dpiX);
            EXPECT_EQ(chunks.dpiY, dpiY);
        } else {
            EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
        }
        TVX(TVX_RemoveImage)(image);

        // The bits per pixel of the file, which only the fields carry.
        static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
        const DirectDecode direct = DecodeDirectly(Png(), bytes);
        ASSERT_EQ(0, direct.result);
        // The table is indexed by colour type: grey 1 channel, colour 3, palette 1, grey with
        // alpha 2, colour with alpha 4; types 1 and 5 don't exist in PNG. Type 6 at depth 16 gives
        // 4 * 16 = 64. The number describes the file, not the page made from it.
        EXPECT_EQ(channels[chunks.colourType] * chunks.depth, direct.Field(TVX_TAG_BPP));
        EXPECT_EQ(0u, direct.flags);
        ++checked;
    }
    // Keeps a short or unreadable index from passing as a success with nothing checked.
    EXPECT_GE(checked, 150);
}

TEST(PngSuite, CorruptFilesAreRefused) {
    const std::string folder = PngSuiteFolder();
    if (folder.empty()) GTEST_SKIP() << "PngSuite not found (../shared/pngsuite)";
    int checked = 0;
    for (const SuiteFile& file : SuiteFiles(folder)) {
        if (file.name[0] != 'x') continue;
        SCOPED_TRACE(file.name);
        TVX_IMAGE image = TVX(TVX_ReadImageFromFile)((folder + "/png/" + file.name + ".png").c_str(), nullptr, 0);
        // Refused at detection, or detected and the page left out.
        if (!TVX_FAILED(image)) {
            EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
            TVX(TVX_RemoveImage)(image);
        } else {
            EXPECT_EQ(TVX_FILE_ERROR, image);
        }
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

namespace {

// One page to write and what must come of it. MakePage builds the page from format, colours and
// greyOnly; the settings go to the encoder; the remaining members are expectations for the file
// and for the page read back.
struct RoundTrip {
    const char* name;
    std::int32_t format;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> settings;
    // What the file should hold: colour type and bit depth.
    int colourType, depth;
    // Differs from format where the file takes a smaller form: a Palette8 page of grey levels and
    // an Rgb24 page of grey pixels both come back as Gray8.
    std::int32_t readFormat;
    // How the test fills the page: colours used, and whether an Rgb24 page
    // or a palette is grey only.
    std::uint32_t colours;
    bool greyOnly;
};

// A 37 x 23 page (odd sizes: partial bytes and padding) of seeded content.
EncoderPage MakePage(const RoundTrip& c) {
    EncoderPage page(c.format, 37, 23);
    // A fixed seed makes the page the same on each call, so a failure can be repeated.
    std::uint32_t seed = 12345;
    if (c.format == TVX_MONO1 || c.format == TVX_PALETTE8) {
        for (std::uint32_t i = 0; i < c.colours; ++i) {
            // A grey-only entry i is the level i itself, and for the two entries of a Mono1 page
            // black and white.
            const std::uint32_t level = c.format == TVX_MONO1 ? i * 0xFFFFFFu : i * 0x010101u;
            page.SetEntry(i, c.greyOnly ? level : (LcgByte(seed) << 16 | LcgByte(seed) << 8 | LcgByte(seed)));
        }
        // The number of entries in use decides the bit depth in the file: 3 colours fit in 2 bits,
        // 5 need 4, 200 need 8.
        page.colourCount = c.colours;
    }
    for (std::uint32_t y = 0; y < page.height; ++y) {
        std::uint8_t* row = page.Row(y);
        for (std::uint32_t x = 0; x < page.width; ++x) {
            const std::uint32_t r = LcgByte(seed);
            if (c.format == TVX_MONO1) {
                // The leftmost pixel is the highest bit: x = 10 lands in byte 1 with 0x80 >> 2 =
                // 0x20.
                if (r & 1) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (c.format == TVX_RGB24) {
                row[3 * x] = static_cast<std::uint8_t>(r);
                row[3 * x + 1] = static_cast<std::uint8_t>(c.greyOnly ? r : LcgByte(seed));
                row[3 * x + 2] = static_cast<std::uint8_t>(c.greyOnly ? r : LcgByte(seed));
            } else {
                // The remainder keeps an index inside the palette; a Gray8 page takes the byte as
                // its level.
                row[x] = static_cast<std::uint8_t>(c.format == TVX_GRAY8 ? r : r % c.colours);
            }
        }
    }
    return page;
}

std::vector<std::uint32_t> Colours(const EncoderPage& page) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x) colours.push_back(page.Rgb(x, y));
    return colours;
}

}  // namespace

// Checks the file's header before reading it back, so that the form chosen is tested apart from
// the pixels. The form follows the content and not the bpp setting alone: 5 colours saved with bpp
// 8 are expected at depth 4.
TEST(PngPlugin, PagesOfEveryFormatRoundTripInTheSmallestExactForm) {
    using Tags = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, inrl = TVX_TAG_INRL, clev = TVX_TAG_CLEV;
    const RoundTrip cases[] = {
        {"black and white", TVX_MONO1, Tags{{bpp, 1}}, 0, 1, TVX_MONO1, 2, true},
        {"two colours", TVX_MONO1, Tags{{bpp, 1}}, 3, 1, TVX_MONO1, 2, false},
        {"grey", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}}, 0, 8, TVX_GRAY8, 256, true},
        {"grey, interlaced, level 9", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}, {inrl, 1}, {clev, 9}}, 0, 8, TVX_GRAY8, 256,
         true},
        {"3 colours in 2 bits", TVX_PALETTE8, Tags{{bpp, 2}}, 3, 2, TVX_PALETTE8, 3, false},
        {"5 colours in 4 bits, interlaced", TVX_PALETTE8, Tags{{bpp, 8}, {inrl, 1}}, 3, 4, TVX_PALETTE8, 5, false},
        {"200 colours", TVX_PALETTE8, Tags{{bpp, 8}, {clev, 0}}, 3, 8, TVX_PALETTE8, 200, false},
        {"palette of grey levels", TVX_PALETTE8, Tags{{bpp, 8}}, 0, 8, TVX_GRAY8, 256, true},
        {"colour", TVX_RGB24, Tags{{bpp, 24}}, 2, 8, TVX_RGB24, 0, false},
        {"colour, interlaced", TVX_RGB24, Tags{{bpp, 24}, {inrl, 1}, {clev, 1}}, 2, 8, TVX_RGB24, 0, false},
        {"colour without bpp", TVX_RGB24, Tags{}, 2, 8, TVX_RGB24, 0, false},
        {"grey pixels in colour", TVX_RGB24, Tags{{bpp, 24}}, 0, 8, TVX_GRAY8, 0, true},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const EncoderPage page = MakePage(c);
        std::int32_t result = -1;
        const std::vector<std::uint8_t> file = EncodeDirectly(Png(), page, c.settings, &result);
        ASSERT_EQ(0, result);
        const Chunks chunks = ReadChunks(file);
        EXPECT_EQ(c.colourType, chunks.colourType);
        EXPECT_EQ(c.depth, chunks.depth);
        // Cases without the interlace setting expect the header's interlace byte to be 0.
        std::uint32_t interlaced = 0;
        for (const auto& setting : c.settings)
            if (setting.first == inrl) interlaced = setting.second;
        EXPECT_EQ(static_cast<int>(interlaced), chunks.interlace);

        TVX_IMAGE image = ReadMemory(file);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        EXPECT_EQ(c.readFormat, PageFormat(image, 0));
        // Compares colours and not stored bytes, because the page read back may have another
        // format than the page written.
        EXPECT_EQ(Colours(page), PageColours(image, 0));
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(PngPlugin, ResolutionGoesThroughPhysInPixelsPerMetre) {
    EncoderPage page(TVX_GRAY8, 3, 2);
    const std::vector<std::uint8_t> file = EncodeDirectly(
        Png(), page, {{TVX_TAG_BPP, 8}, {TVX_TAG_GRAY, 1}, {TVX_TAG_DPIX, 300}, {TVX_TAG_DPIY, 72}});
    ASSERT_FALSE(file.empty());
    // 300 dpi is 11811.02 pixels per metre, 72 dpi 2834.6.
    const Chunks chunks = ReadChunks(file);
    EXPECT_EQ(300, chunks.dpiX);
    EXPECT_EQ(72, chunks.dpiY);
    bool found = false;
    // A second walk over the chunks, for the raw numbers: ReadChunks rounds to dpi, which would
    // hide an error of a few pixels per metre.
    for (std::size_t at = 8; at + 12 <= file.size(); at += 12 + Be32(&file[at]))
        if (std::memcmp(&file[at + 4], "pHYs", 4) == 0) {
            found = true;
            EXPECT_EQ(11811u, Be32(&file[at + 8]));
            EXPECT_EQ(2835u, Be32(&file[at + 12]));
        }
    EXPECT_TRUE(found);
    TVX_IMAGE image = ReadMemory(file);
    int32_t dpiX = 0, dpiY = 0;
    EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
    EXPECT_EQ(300, dpiX);
    EXPECT_EQ(72, dpiY);
    TVX(TVX_RemoveImage)(image);
}

TEST(PngPlugin, SaveCheckChoosesThePageFormatFromTheFields) {
    struct Case {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> fields;
        std::int32_t result, format;
        std::uint32_t colours;
    };
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, clev = TVX_TAG_CLEV;
    // A depth between two palette sizes is rounded up: 3 bits give 16 colours. The grey field
    // turns 8 and 24 bits into Gray8 but leaves 1 bit as Mono1, and a missing depth means Rgb24.
    // Compression levels end at 9.
    const Case cases[] = {
        {{{bpp, 1}}, 0, TVX_MONO1, 2},
        {{{bpp, 1}, {gray, 1}}, 0, TVX_MONO1, 2},
        {{{bpp, 2}}, 0, TVX_PALETTE8, 4},
        {{{bpp, 3}}, 0, TVX_PALETTE8, 16},
        {{{bpp, 4}}, 0, TVX_PALETTE8, 16},
        {{{bpp, 8}}, 0, TVX_PALETTE8, 256},
        {{{bpp, 8}, {gray, 1}}, 0, TVX_GRAY8, 256},
        {{{bpp, 24}, {gray, 1}}, 0, TVX_GRAY8, 256},
        {{{bpp, 16}}, 0, TVX_RGB24, 0},
        {{{bpp, 32}}, 0, TVX_RGB24, 0},
        {{}, 0, TVX_RGB24, 0},
        {{{bpp, 24}, {clev, 9}}, 0, TVX_RGB24, 0},
        {{{bpp, 0}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 24}, {clev, 10}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 24}, {clev, 0xFFFFFFFFu}}, TVX_FMT_BAD_DATA, 0, 0},
    };
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Png().CreateInterface(0, 0, &functions);
    ASSERT_NE(nullptr, instance);
    for (const Case& c : cases) {
        std::vector<TVX_TextField> records;
        for (const auto& f : c.fields) records.push_back(TVX_TextField{f.first, TVX_FIELD_INTEGER, f.second, 0});
        TVX_FieldList fields{0, records.data(), static_cast<int32_t>(records.size()), static_cast<int32_t>(records.size()), 4};
        // The outputs start with values no right answer has, so an output left unwritten shows.
        // The flags must be cleared on a refusal too; format and colours are compared only on
        // success.
        std::int32_t format = -1;
        std::uint32_t colours = 12345, flags = 0xFFFFFFFFu;
        EXPECT_EQ(c.result, Png().VerifySaveFMT(instance, &fields, &format, &colours, &flags));
        EXPECT_EQ(0u, flags);
        if (c.result == 0) {
            EXPECT_EQ(c.format, format);
            EXPECT_EQ(c.colours, colours);
        }
    }
    Png().DestroyInterface(instance);
    // The missing instance must be reported although the other pointers are null as well.
    EXPECT_EQ(TVX_FMT_BAD_INTERFACE, Png().VerifySaveFMT(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(PngPlugin, ProgressIsReportedInBandsAndAStopEndsTheWorkAtOnce) {
    // 100 rows: a band of 16 rows between reports.
    EncoderPage tall(TVX_RGB24, 40, 100);
    for (std::uint32_t y = 0; y < 100; ++y) {
        std::memset(tall.Row(y), static_cast<int>(y), 120);
        // Row y is filled with the byte y, which would make grey pixels, and grey pages are
        // written as grey files. Zeroing one byte makes the first pixel of rows 1 to 99 coloured,
        // so the file stays a colour file.
        tall.Row(y)[0] = 0;
    }
    for (std::uint32_t interlace : {0u, 1u}) {
        SCOPED_TRACE(interlace ? "interlaced" : "progressive rows");
        ProgressLog writing;
        const std::vector<std::uint8_t> file = EncodeDirectly(Png(), tall, {{TVX_TAG_INRL, interlace}}, nullptr, &writing);
        ASSERT_FALSE(file.empty());
        const DirectDecode read = DecodeDirectly(Png(), file);
        ASSERT_EQ(0, read.result);
        // Writing and reading obey one protocol: kind 1 with the total, kind 2 with rising
        // positions, kind 3 at the end.
        for (const ProgressLog* log : std::vector<const ProgressLog*>{&writing, &read.progress}) {
            ASSERT_GE(log->calls.size(), 3u);
            EXPECT_EQ(1, log->calls.front().first);
            const std::uint32_t total = log->calls.front().second;
            // A lower bound only, which leaves room for counting the rows of several interlace
            // passes.
            EXPECT_GE(total, 100u);
            std::uint32_t last = 0;
            for (std::size_t i = 1; i + 1 < log->calls.size(); ++i) {
                EXPECT_EQ(2, log->calls[i].first);
                EXPECT_GT(log->calls[i].second, last);
                // Positions of 16, 32 and so on to 96 and then 100 would pass: each step is at
                // most 16 and the last one equals the total.
                EXPECT_LE(log->calls[i].second - last, 16u);
                last = log->calls[i].second;
            }
            EXPECT_EQ(total, last);
            EXPECT_EQ(3, log->calls.back().first);
        }
        // A stop at any call: the plug-in fails and asks nothing more.
        for (int stop = 0; stop < static_cast<int>(read.progress.calls.size()); ++stop) {
            SCOPED_TRACE(stop);
            const DirectDecode stopped = DecodeDirectly(Png(), file, stop);
            EXPECT_EQ(TVX_FMT_FAILED_GENERIC, stopped.result);
            // The stop index counts from 0, so a stop at call 2 leaves exactly 3 calls in the log.
            // The loop includes the closing call, where a stop must still make the work fail.
            EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopped.progress.calls.size());
        }
        for (int stop = 0; stop < static_cast<int>(writing.calls.size()); ++stop) {
            SCOPED_TRACE(stop);
            ProgressLog stopWriting;
            stopWriting.stopAt = stop;
            // Starts as success, so that an encoder which sets no result fails the check.
            std::int32_t result = 0;
            EncodeDirectly(Png(), tall, {{TVX_TAG_INRL, interlace}}, &result, &stopWriting);
            EXPECT_EQ(TVX_FMT_FAILED_GENERIC, result);
            EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopWriting.calls.size());
        }
    }
}

TEST(PngPlugin, CutFilesFailCleanlyAndLargePagesFromSmallFilesAreRefusedUnread) {
    // MakePage reads only the format, the colour count and greyOnly; the settings used are those
    // passed to EncodeDirectly below.
    RoundTrip palette{"palette", TVX_PALETTE8, {{TVX_TAG_BPP, 8}}, 3, 4, TVX_PALETTE8, 11, false};
    const std::vector<std::uint8_t> file = EncodeDirectly(Png(), MakePage(palette), {{TVX_TAG_BPP, 8}, {TVX_TAG_INRL, 1}});
    ASSERT_GT(file.size(), 100u);
    // Every cut: refused at detection, or the page left out; only the whole
    // file reads, up to its end chunk (whose absence marks a cut file) but
    // for that chunk's checksum, which is the same in every file.
    for (std::size_t size = 1; size <= file.size(); ++size) {
        SCOPED_TRACE(size);
        TVX_IMAGE image = TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(size), nullptr, 0);
        // The last 4 bytes are the end chunk's checksum, so the five sizes from file.size() - 4 to
        // file.size() must read.
        if (size >= file.size() - 4) {
            ASSERT_FALSE(TVX_FAILED(image));
            EXPECT_EQ(1, TVX(TVX_GetPagesCount)(image));
        } else if (!TVX_FAILED(image)) {
            EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
        } else {
            EXPECT_EQ(TVX_FILE_ERROR, image);
        }
        if (!TVX_FAILED(image)) TVX(TVX_RemoveImage)(image);
    }

    // A header announcing 8000 x 8000 colour pixels (192 MB of page) in a
    // file of 70 bytes, which no deflate stream can fill: refused at its
    // description, before the host allocates anything.
    EncoderPage one(TVX_RGB24, 1, 1);
    // One non-zero byte makes the only pixel coloured, so the file gets colour type 2 and the page
    // would need 3 bytes a pixel.
    one.bits[2] = 1;
    std::vector<std::uint8_t> bomb = EncodeDirectly(Png(), one, {});
    ASSERT_FALSE(bomb.empty());
    // Bytes 16 to 23 are width and height, behind 8 bytes of signature, 4 of length and 4 of type.
    // Each becomes 00 00 1F 40, which is 8000.
    for (int i = 0; i < 8; ++i) bomb[16 + i] = static_cast<std::uint8_t>((i % 4 == 2 ? 0x1F : i % 4 == 3 ? 0x40 : 0));
    // The IHDR checksum over type and data, as libspng checks it.
    std::uint32_t crc = 0xFFFFFFFFu;
    // Covers the 4 bytes of type and 13 of data. With a stale checksum the file would be refused
    // for that, and the size check would stay untested.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bomb[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) bomb[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    // Makes sure that the patch hit the right bytes before the refusal is tested.
    EXPECT_EQ(8000u, ReadChunks(bomb).width);
    EXPECT_EQ(2, ReadChunks(bomb).colourType);
    const DirectDecode read = DecodeDirectly(Png(), bomb);
    EXPECT_EQ(TVX_FMT_BAD_DATA, read.result);
    // No pixel buffer may exist after the refusal, which shows that it came before the page was
    // set up.
    EXPECT_TRUE(read.bits.empty());
    TVX_IMAGE image = ReadMemory(bomb);
    EXPECT_EQ(TVX_FILE_ERROR, image);
}
