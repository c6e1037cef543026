// The GIF plug-in (fmt_gif beside the library): frames built here from the
// format's definition composited as their disposal says and read through
// the library (in order and on demand in any order), pages written by the
// plug-in and read back, frames added, inserted, deleted and moved in
// files, the save check, progress, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_host.h"
#include "format_pages.h"
#include "gif_files.h"
#include "plugin_module.h"
#include "temp_folder.h"
#include "tvx_loader.h"

using namespace tvxtest;

namespace {

// Checks GIF decoding, encoding and page editing both directly through the plug-in's function
// table and through the library's exports. Reading tests describe frames in a GifSpec, which
// BuildGif turns into file bytes and ComposeGif into the colours expected on the pages. Writing
// tests start from an EncoderPage and compare its colours with those read back. Pixels and tables
// come from a seeded generator, so a run repeats exactly. Library images are bare handles that the
// tests remove by hand.
const FmtTable& Gif() { return PluginModule("fmt_gif"); }

using Tags = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Advances the caller's state modulo 2^32 and returns its upper 24 bits. Multiplier and increment
// are both odd, so the lowest bit of the state just alternates; without the shift, MakePage's
// 1-bit pixels would alternate too.
std::uint32_t Lcg(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Gives an image handle or a failure code in the same value: callers test it with TVX_FAILED or
// compare it with the expected code, and remove a real image themselves.
TVX_IMAGE ReadMemory(const std::vector<std::uint8_t>& file) {
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// Fills the frame with indexes below colours, which must not be 0 because it is the divisor. The
// seed is taken by value, so equal arguments give an equal frame.
GifFrameSpec Frame(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height, std::uint32_t colours,
                   std::uint32_t seed) {
    GifFrameSpec f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    for (std::uint32_t i = 0; i < width * height; ++i) f.indexes.push_back(static_cast<std::uint8_t>(Lcg(seed) % colours));
    return f;
}

std::vector<std::uint32_t> Table(std::uint32_t count, std::uint32_t seed) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < count; ++i) colours.push_back(Lcg(seed) & 0xFFFFFF);
    return colours;
}

// Frames that use every disposal, transparency over earlier frames, a local
// table, an interlaced frame and a frame reaching past the screen.
GifSpec Animation() {
    GifSpec spec;
    spec.width = 30;
    spec.height = 21;
    spec.globalTable = Table(16, 1);
    spec.frames.push_back(Frame(0, 0, 30, 21, 16, 2));
    spec.frames.back().disposal = 1;
    // Disposal 2 clears columns 5 to 16 and rows 3 to 11 before the next frame is drawn. That
    // frame starts at 10,8 and overlaps one corner, where its transparent index 0 lets the cleared
    // area show.
    spec.frames.push_back(Frame(5, 3, 12, 9, 16, 3));
    spec.frames.back().disposal = 2;
    spec.frames.back().transparent = 4;
    // Disposal 3 puts back what was on the screen before this frame, so page 3 must show none of
    // it. The indexes stay below 5, the size of the local table.
    spec.frames.push_back(Frame(10, 8, 15, 10, 5, 4));
    spec.frames.back().localTable = Table(5, 5);
    spec.frames.back().disposal = 3;
    spec.frames.back().transparent = 0;
    // Seventeen rows give each of the four interlace passes something to draw: 0, 8, 16, then 4,
    // 12, then 2, 6, 10, 14, then the odd rows.
    spec.frames.push_back(Frame(2, 2, 9, 17, 16, 6));
    spec.frames.back().interlaced = true;
    spec.frames.back().disposal = 0;
    // Columns 20 to 39 and rows 15 to 24 meet a 30 x 21 screen, so 10 x 6 of the 20 x 10 pixels
    // land on the page.
    spec.frames.push_back(Frame(20, 15, 20, 10, 16, 7));  // past the right and bottom edges
    return spec;
}

}  // namespace

// Pages have the size of the screen, not of their frames: a page is the picture after its frame
// has been drawn over what the earlier ones left. ComposeGif works that out from the same spec.
TEST(GifPlugin, FramesAreCompositedAsTheirDisposalSays) {
    const GifSpec spec = Animation();
    const std::vector<std::uint8_t> file = BuildGif(spec);
    const std::vector<std::vector<std::uint32_t>> expected = ComposeGif(spec);
    TVX_IMAGE image = ReadMemory(file);
    ASSERT_FALSE(TVX_FAILED(image));
    ASSERT_EQ(5, TVX(TVX_GetPagesCount)(image));
    for (int32_t page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(30, TVX(TVX_GetPageWidth)(image, page));
        EXPECT_EQ(21, TVX(TVX_GetPageHeight)(image, page));
        EXPECT_EQ(TVX_PALETTE8, PageFormat(image, page));
        EXPECT_EQ(expected[static_cast<std::size_t>(page)], PageColours(image, page));
        int32_t value = -1;
        EXPECT_EQ(0, TVX(TVX_GetInterlaced)(image, page, &value));
        EXPECT_EQ(page == 3 ? 1 : 0, value);
        EXPECT_EQ(0, TVX(TVX_GetSrcFormat)(image, page, &value));
        EXPECT_EQ(static_cast<int32_t>(TVX_TAG('G', 'I', 'F', ' ')), value);
    }
    // The first page's colour table is its frame's: the indexes are the file's.
    std::vector<std::uint32_t> table(256);
    int32_t count = 256;
    EXPECT_EQ(0, TVX(TVX_GetPalette)(image, 0, table.data(), &count));
    for (std::size_t i = 0; i < 16; ++i) {
        // The spec and the palette call keep red and blue at opposite ends: 0x123456 in the spec
        // is expected as 0x563412.
        const std::uint32_t c = spec.globalTable[i];
        EXPECT_EQ((c & 0xFF) << 16 | (c & 0xFF00) | c >> 16, table[i]);
    }
    TVX(TVX_RemoveImage)(image);

    // On demand, in an order that goes back: the same pages.
    TempFolder folder;
    const std::string path = folder.Write("animation.gif", file);
    image = TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0);
    ASSERT_FALSE(TVX_FAILED(image));
    // A page depends on the frames before it, so going from 4 back to 1 cannot carry on from the
    // last screen drawn; the earlier state has to be composited again or kept.
    for (int32_t page : {3, 4, 1, 2, 0}) {
        EXPECT_EQ(1, TVX(TVX_ReadPage)(image, page));
        EXPECT_EQ(expected[static_cast<std::size_t>(page)], PageColours(image, page)) << page;
    }
    TVX(TVX_RemoveImage)(image);
}

TEST(GifPlugin, DecoderFieldsGiveTheFramesTableDepth) {
    GifSpec spec;
    spec.width = 8;
    spec.height = 5;
    spec.frames.push_back(Frame(0, 0, 8, 5, 2, 1));
    spec.frames.back().localTable = {0x000000, 0xFFFFFF};
    spec.frames.push_back(Frame(0, 0, 8, 5, 100, 2));
    spec.frames.back().localTable = Table(100, 3);
    // No table at all: indexes are grey levels.
    spec.frames.push_back(Frame(0, 0, 8, 5, 256, 4));
    const std::vector<std::uint8_t> file = BuildGif(spec);
    const std::vector<std::vector<std::uint32_t>> expected = ComposeGif(spec);
    TVX_IMAGE image = ReadMemory(file);
    ASSERT_FALSE(TVX_FAILED(image));
    ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image));
    for (int32_t page = 0; page < 3; ++page) EXPECT_EQ(expected[static_cast<std::size_t>(page)], PageColours(image, page));
    TVX(TVX_RemoveImage)(image);
    // Decoded on its own, without a global table: 100 colours need 2^7 = 128 entries, so the depth
    // reported is 7, not the 8 of the page's format.
    const DirectDecode first = DecodeDirectly(Gif(), BuildGif(GifSpec{8, 5, {}, 0, {spec.frames[1]}}));
    ASSERT_EQ(0, first.result);
    EXPECT_EQ(7, first.Field(TVX_TAG_BPP));
    EXPECT_EQ(0, first.Field(TVX_TAG_INRL));
}

namespace {

EncoderPage MakePage(std::int32_t format, std::uint32_t colours, std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    EncoderPage page(format, w, h);
    if (format == TVX_MONO1 || format == TVX_PALETTE8) {
        for (std::uint32_t i = 0; i < colours; ++i) page.SetEntry(i, Lcg(seed) & 0xFFFFFF);
        page.colourCount = colours;
    }
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t r = Lcg(seed);
            if (format == TVX_MONO1) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                if (r & 1) page.Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else {
                page.Row(y)[x] = static_cast<std::uint8_t>(format == TVX_GRAY8 ? r : r % colours);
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

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace

// The table size is expected to follow the page's colours rather than the depth asked for: 17
// colours with a depth of 8 give 5 bits, since 2^4 = 16 is too few and 2^5 = 32 is enough.
TEST(GifPlugin, PagesRoundTripWithTheSmallestTableThatHoldsThem) {
    struct Case {
        const char* name;
        std::int32_t format;
        std::uint32_t colours;
        Tags settings;
        std::uint32_t tableBits;
    };
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, inrl = TVX_TAG_INRL;
    const Case cases[] = {
        {"1-bit", TVX_MONO1, 2, Tags{{bpp, 1}}, 1},
        {"grey", TVX_GRAY8, 256, Tags{{bpp, 8}, {gray, 1}}, 8},
        {"3 colours", TVX_PALETTE8, 3, Tags{{bpp, 2}}, 2},
        {"17 colours, interlaced", TVX_PALETTE8, 17, Tags{{bpp, 8}, {inrl, 1}}, 5},
        {"256 colours", TVX_PALETTE8, 256, Tags{}, 8},
        {"1-bit, interlaced", TVX_MONO1, 2, Tags{{bpp, 1}, {inrl, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncoderPage page = MakePage(c.format, c.colours, 37, 19, 42);
        std::int32_t result = -1;
        const std::vector<std::uint8_t> file = EncodeDirectly(Gif(), page, c.settings, &result);
        ASSERT_EQ(0, result);
        // The signature takes 6 bytes and the screen descriptor 7; stopping here on a shorter file
        // keeps file[10] within the buffer.
        ASSERT_GE(file.size(), 13u);
        EXPECT_EQ(0, std::memcmp(file.data(), "GIF87a", 6));
        // Byte 10 is the descriptor's packed field: bit 7 marks a global table and the low three
        // bits hold the depth minus 1, so 5 bits give 0x84. The mask drops colour resolution and
        // sorting.
        EXPECT_EQ(0x80u | (c.tableBits - 1), file[10] & 0x87u);  // a global table of 2^bits entries
        const DirectDecode read = DecodeDirectly(Gif(), file);
        ASSERT_EQ(0, read.result);
        EXPECT_EQ(c.tableBits, read.Field(TVX_TAG_BPP));
        // Interlacing is recognised by a case's last setting, so {inrl, 1} has to stay at the end
        // of its list. The size test comes first because back() is not allowed on an empty list.
        EXPECT_EQ(c.settings.size() > 1 && c.settings.back().first == inrl ? 1 : 0, read.Field(TVX_TAG_INRL));
        TVX_IMAGE image = ReadMemory(file);
        ASSERT_FALSE(TVX_FAILED(image));
        EXPECT_EQ(Colours(page), PageColours(image, 0));
        TVX(TVX_RemoveImage)(image);
    }
}

// Asks the plug-in which page format it wants for the given fields, without encoding a page. A
// depth of 24, or none, ends in 256 palette colours, so a colour page has to be reduced before it
// is saved.
TEST(GifPlugin, SaveCheckAsksForPalettePages) {
    struct Case {
        Tags fields;
        std::int32_t result, format;
        std::uint32_t colours;
    };
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY;
    const Case cases[] = {
        {{{bpp, 1}}, 0, TVX_MONO1, 2},       {{{bpp, 4}}, 0, TVX_PALETTE8, 16}, {{{bpp, 8}, {gray, 1}}, 0, TVX_GRAY8, 256},
        {{{bpp, 24}}, 0, TVX_PALETTE8, 256}, {{}, 0, TVX_PALETTE8, 256},         {{{bpp, 0}}, TVX_FMT_BAD_DATA, 0, 0},
    };
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Gif().CreateInterface(0, 0, &functions);
    ASSERT_NE(nullptr, instance);
    for (const Case& c : cases) {
        std::vector<TVX_TextField> records;
        for (const auto& f : c.fields) records.push_back(TVX_TextField{f.first, TVX_FIELD_INTEGER, f.second, 0});
        TVX_FieldList fields{0, records.data(), static_cast<int32_t>(records.size()), static_cast<int32_t>(records.size()), 4};
        // The starting values are ones no successful case expects, so a value left unwritten fails
        // its check. Flags must be cleared even when the fields are refused.
        std::int32_t format = -1;
        std::uint32_t colours = 0, flags = 0xFFFFFFFFu;
        EXPECT_EQ(c.result, Gif().VerifySaveFMT(instance, &fields, &format, &colours, &flags));
        EXPECT_EQ(0u, flags);
        if (c.result == 0) {
            EXPECT_EQ(c.format, format);
            EXPECT_EQ(c.colours, colours);
        }
    }
    Gif().DestroyInterface(instance);
}

// Builds one file step by step, so a block relies on the page order left by the one before it: 0,
// 1, 2 after the appends, then 0, colour, 1, 2 after the insert, then 2, colour, 1 after the
// delete and the move.
TEST(GifPlugin, ColourPagesAreReducedByTheHostAndFramesAreAddedInsertedDeletedAndMoved) {
    TempFolder folder;
    const std::string path = folder.PathOf("pages.gif");
    // Pages of three formats, all 24 x 16, then a larger one.
    std::vector<std::vector<std::uint32_t>> expected;
    const EncoderPage pages[3] = {MakePage(TVX_PALETTE8, 40, 24, 16, 1), MakePage(TVX_GRAY8, 256, 24, 16, 2),
                                  MakePage(TVX_MONO1, 2, 24, 16, 3)};
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> gif = EncodeDirectly(Gif(), pages[i], {{TVX_TAG_BPP, pages[i].format == TVX_MONO1 ? 1u : 8u},
                                                                                {TVX_TAG_GRAY, pages[i].format == TVX_GRAY8 ? 1u : 0u}});
        TVX_IMAGE image = ReadMemory(gif);
        ASSERT_FALSE(TVX_FAILED(image));
        EXPECT_EQ(0, TVX(TVX_SetSaveFormat)(image, 0, static_cast<int32_t>(TVX_TAG('G', 'I', 'F', ' '))));
        // The last argument is 0 for the page that starts the file and 2 for those added to it.
        EXPECT_EQ(0, TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), i == 0 ? 0 : 2));
        TVX(TVX_RemoveImage)(image);
        expected.push_back(Colours(pages[i]));
    }
    // A colour page of 300 colours: the host reduces it to 256 for GIF.
    TVX_IMAGE colour = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(colour, -1, 24, 24, 16, 0x102030));
    // Across a row the values rise by 10 up to 230, less than the 600 between rows, so the 24 x 16
    // = 384 pixels all differ and cannot fit a table of 256.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) TVX(TVX_SetPixel)(colour, 0, x, y, static_cast<int32_t>(x * 10 + y * 600));
    EXPECT_EQ(0, TVX(TVX_SetSaveFormat)(colour, 0, static_cast<int32_t>(TVX_TAG('G', 'I', 'F', ' '))));
    EXPECT_EQ(0, TVX(TVX_InsertPageToFile)(colour, 0, path.c_str(), 1));
    TVX(TVX_RemoveImage)(colour);

    TVX_IMAGE image = TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0);
    ASSERT_FALSE(TVX_FAILED(image));
    ASSERT_EQ(4, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(expected[0], PageColours(image, 0));
    EXPECT_EQ(TVX_PALETTE8, PageFormat(image, 1));
    EXPECT_LE(TVX(TVX_CountColors)(image, 1), 256);
    EXPECT_EQ(expected[1], PageColours(image, 2));
    EXPECT_EQ(expected[2], PageColours(image, 3));
    // How the host picks the reduced colours is not predicted here, so what was read now serves as
    // the reference after the delete and the move.
    const std::vector<std::uint32_t> reduced = PageColours(image, 1);
    TVX(TVX_RemoveImage)(image);

    // Deleting and moving frames copies their records: the pages stay.
    EXPECT_EQ(3, TVX(TVX_DeletePageFromFile)(path.c_str(), 0, nullptr, 0));
    EXPECT_EQ(3, TVX(TVX_MovePageInFile)(path.c_str(), 2, 0, nullptr, 0));
    image = TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0);
    ASSERT_FALSE(TVX_FAILED(image));
    ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(expected[2], PageColours(image, 0));
    EXPECT_EQ(reduced, PageColours(image, 1));
    EXPECT_EQ(expected[1], PageColours(image, 2));
    TVX(TVX_RemoveImage)(image);

    // A larger page enlarges the screen; the pages before it keep their size.
    const EncoderPage large = MakePage(TVX_PALETTE8, 7, 40, 30, 9);
    image = ReadMemory(EncodeDirectly(Gif(), large, {{TVX_TAG_BPP, 8}}));
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(0, TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), 2));
    TVX(TVX_RemoveImage)(image);
    image = TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0);
    ASSERT_EQ(4, TVX(TVX_GetPagesCount)(image));
    // The file has one screen size for all its frames, so page 0, written 24 wide, is now read as
    // 40 wide.
    EXPECT_EQ(40, TVX(TVX_GetPageWidth)(image, 0));
    EXPECT_EQ(30, TVX(TVX_GetPageHeight)(image, 3));
    EXPECT_EQ(Colours(large), PageColours(image, 3));
    TVX(TVX_RemoveImage)(image);

    // What cannot be done leaves the file as it was.
    const std::vector<std::uint8_t> before = FileBytes(path);
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(path.c_str(), 4, nullptr, 0));
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_MovePageInFile)(path.c_str(), 0, 9, nullptr, 0));
    EXPECT_EQ(before, FileBytes(path));
    const std::string single = folder.Write("single.gif", EncodeDirectly(Gif(), large, {{TVX_TAG_BPP, 8}}));
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(single.c_str(), 0, nullptr, 0));
}

TEST(GifPlugin, ProgressIsReportedAndAStopEndsTheWork) {
    const EncoderPage page = MakePage(TVX_PALETTE8, 50, 40, 100, 5);
    ProgressLog writing;
    const std::vector<std::uint8_t> file = EncodeDirectly(Gif(), page, {{TVX_TAG_BPP, 8}}, nullptr, &writing);
    ASSERT_FALSE(file.empty());
    const DirectDecode read = DecodeDirectly(Gif(), file);
    ASSERT_EQ(0, read.result);
    for (const ProgressLog* log : std::vector<const ProgressLog*>{&writing, &read.progress}) {
        ASSERT_GE(log->calls.size(), 3u);
        EXPECT_EQ(1, log->calls.front().first);
        // The opening call announces the total, here the 100 rows; a height different from the
        // width of 40 tells rows from columns.
        EXPECT_EQ(100u, log->calls.front().second);
        EXPECT_EQ(3, log->calls.back().first);
    }
    // Refuses one call after another, from the opening to the closing one. The refused call must
    // be the last made: a stop at index 2 leaves 3 calls in the log.
    for (int stop = 0; stop < static_cast<int>(read.progress.calls.size()); ++stop) {
        const DirectDecode stopped = DecodeDirectly(Gif(), file, stop);
        EXPECT_EQ(TVX_FMT_FAILED_GENERIC, stopped.result) << stop;
        EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopped.progress.calls.size());
    }
}

TEST(GifPlugin, HostileFilesEndInCleanFailures) {
    const std::vector<std::uint8_t> good = BuildGif(Animation());
    // Every cut: refused, or read with the frames whose descriptors are
    // whole (a frame cut short shows what its data holds).
    for (std::size_t size = 1; size <= good.size(); ++size) {
        TVX_IMAGE image = TVX(TVX_ReadImageFromMemory)(good.data(), static_cast<int32_t>(size), nullptr, 0);
        if (TVX_FAILED(image)) {
            EXPECT_EQ(TVX_FILE_ERROR, image) << size;
        } else {
            EXPECT_LE(TVX(TVX_GetPagesCount)(image), 5) << size;
            TVX(TVX_RemoveImage)(image);
        }
    }
    // Cut files are not edited.
    TempFolder folder;
    const std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
    const std::string path = folder.Write("cut.gif", cut);
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(path.c_str(), 0, nullptr, 0));
    EXPECT_EQ(cut, FileBytes(path));

    // A screen of 60000 x 60000 in 40 bytes, and one of 10000 x 8000 (80 MB
    // of page) in a few hundred bytes: refused unread.
    GifSpec huge;
    // The product is 3,600,000,000 pixels, more than a signed 32-bit number holds, while the frame
    // itself is 2 x 2: the refusal has to come from the screen size, not from the amount of data.
    huge.width = 60000;
    huge.height = 60000;
    huge.globalTable = {0, 0xFFFFFF};
    huge.frames.push_back(Frame(0, 0, 2, 2, 2, 1));
    EXPECT_EQ(TVX_FILE_ERROR, ReadMemory(BuildGif(huge)));
    huge.width = 10000;
    huge.height = 8000;
    EXPECT_EQ(TVX_FILE_ERROR, ReadMemory(BuildGif(huge)));
    // No frame at all.
    huge.frames.clear();
    EXPECT_EQ(TVX_FILE_ERROR, ReadMemory(BuildGif(huge)));
    // A screen left 0 wide takes the frames' extent, at most 65535 pixels
    // (a GIF page can be written again).
    GifSpec open;
    // The frame ends at 65000 + 3000 = 68000, beyond the 16 bits a GIF has for a width, so the
    // page is cut to 65535.
    open.width = 0;
    open.height = 2;
    open.globalTable = {0, 0xFFFFFF};
    open.frames.push_back(Frame(65000, 0, 3000, 2, 2, 3));
    TVX_IMAGE image = ReadMemory(BuildGif(open));
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(65535, TVX(TVX_GetPageWidth)(image, 0));
    EXPECT_EQ(0, TVX(TVX_SetSaveFormat)(image, 0, static_cast<int32_t>(TVX_TAG('G', 'I', 'F', ' '))));
    const std::string written = folder.PathOf("wide.gif");
    EXPECT_EQ(0, TVX(TVX_AppendPageToFile)(image, 0, written.c_str(), 0));
    TVX(TVX_RemoveImage)(image);
}
