// Writing as the library object runs it: the page prepared for the format
// (which path, which pixels, which progress), the save check's fixing flags
// on the prepared page, fields the setters leave alone, writes under failing
// allocations, and the platform services behind the safe replacement.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "../support/test_format_files.h"
#include "formats/plugins/format_plugin.h"
#include "formats/write/prepare_page_for_saving.h"
#include "frame/allocator.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"
#include "platform/platform.h"
#include "tvx.h"

using namespace tvx;

namespace {

// Runs pages through preparation and saving and compares the outcome byte by byte with the source
// page or the file on disk. The first group calls PreparePageForSaving directly; the second goes
// through the library object with a plug-in that the fixture adds to the shared registry and takes
// out again; the last exercises the file services alone. FileBytes, Text and Names read back what
// a step left in a temporary folder, and RandomPage supplies repeatable input from a fixed seed.
// Failing allocations are switched on just around the call under test.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> Names(const tvxtest::TempFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Folder()))
        names.insert(entry.path().filename().string());
    return names;
}

// A page of the format with random pixels and colour table entries.
void RandomPage(Page& page, std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    tvxtest::Shape(page, format, width, height);
    tvxtest::Lcg rng(seed);
    tvxtest::FillRandom(page, rng);
    page.header.clrUsed = format == kMono1 ? 2 : format == kRgb24 ? 0 : 256;
    // Braced initialisers are evaluated from left to right, so the order of the three draws is
    // fixed and a seed gives the same table with any compiler.
    for (auto& c : page.colours)
        c = ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                        static_cast<std::uint8_t>(rng.Next()), 0};
    // Comes last because it must replace the random entries: in a Gray8 page the pixel value is
    // itself the grey level, which the checks below rely on.
    if (format == kGray8) FillGreyRamp(page.colours);
}

// The meter of a caller that started one stage for the preparation.
struct OuterMeter {
    tvxtest::ProgressLog log;
    ProgressMeter meter{&tvxtest::ProgressLog::Call, &log};
    OuterMeter() { meter.Start(nullptr, 2); }
};

// ---- The page prepared for the format ------------------------------------------

TEST(PreparePageForSaving, ShortcutsAndTheTwentyFourBitPath) {
    struct Case {
        const char* what;
        std::int32_t source;
        std::int32_t wanted;
        std::uint32_t colours;
        std::int32_t gray;
        std::int32_t result;  // the destination's format
        bool copy;            // pixels and table as the source's
    } cases[] = {
        {"grey page for a palette format", kGray8, kPalette8, 256, 1, kGray8, true},
        {"a Gray8 target makes grey", kPalette8, kGray8, 256, 0, kGray8, false},
        {"grey 1-bit page stays", kMono1, kMono1, 2, 1, kMono1, true},
        {"same format, colours fit", kPalette8, kPalette8, 256, 0, kPalette8, true},
        {"same format 1-bit", kMono1, kMono1, 2, 0, kMono1, true},
        {"24-bit copy", kRgb24, kRgb24, 0, 0, kRgb24, true},
        {"to 24 bits", kPalette8, kRgb24, 0, 0, kRgb24, false},
        {"to grey 24 bits", kPalette8, kRgb24, 0, 1, kRgb24, false},
        {"grey 24 bits from 24 bits", kRgb24, kRgb24, 0, 1, kRgb24, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page source;
        RandomPage(source, c.source, 11, 3, 7);
        // RandomPage leaves random colours in the table, which would make this a colour page. Two
        // greys that are neither black nor white also show that a copied table is kept as it is
        // and not reset to 0 and 255.
        if (c.source == kMono1 && c.gray) source.colours[1] = ColourEntry{200, 200, 200, 0};
        if (c.source == kMono1 && c.gray) source.colours[0] = ColourEntry{10, 10, 10, 0};
        const std::vector<std::uint8_t> before = tvxtest::Snapshot(source);
        Page destination;
        OuterMeter outer;
        ASSERT_EQ(kOk, PreparePageForSaving(source, destination, c.wanted, c.colours, 1, c.gray, &StageCallback,
                                            &outer.meter));
        EXPECT_EQ(before, tvxtest::Snapshot(source));
        // Compared with the expected format, not the wanted one: a grey page asked for as Palette8
        // stays Gray8.
        ASSERT_EQ(c.result, destination.format);
        ASSERT_EQ(source.Width(), destination.Width());
        ASSERT_EQ(source.Height(), destination.Height());
        // The preparation is one stage of the caller's meter.
        EXPECT_EQ(outer.meter.unitsPerWeight, outer.meter.position);
        // Copies are settled by comparing snapshots. Both Mono1 cases end here, so the loop below
        // may read a palette pixel as one whole byte.
        if (c.copy && c.result == c.source) {
            EXPECT_EQ(before, tvxtest::Snapshot(destination));
            continue;
        }
        // Every pixel shows the source's colour, or its grey level.
        for (std::int32_t y = 0; y < source.Height(); ++y)
            for (std::int32_t x = 0; x < source.Width(); ++x) {
                const std::uint8_t* s = source.Row(y) + (c.source == kRgb24 ? 3 * x : 0);
                // Pixels and colour entries share the order blue, green, red, so the three bytes
                // of a 24-bit pixel can fill an entry directly.
                const ColourEntry colour =
                    c.source == kRgb24 ? ColourEntry{s[0], s[1], s[2], 0} : source.colours[source.Row(y)[x]];
                // The weights add up to 1024, so the shift by 10 divides by their sum and rounds
                // down. Red 200, green 100, blue 50 gives 61200 + 60100 + 5850 = 127150, which
                // becomes 124; white stays at 255.
                const std::uint8_t grey =
                    static_cast<std::uint8_t>((306 * colour.red + 601 * colour.green + 117 * colour.blue) >> 10);
                // A Gray8 destination is checked through its pixel byte alone, without a look into
                // its table.
                if (c.result == kGray8) {
                    ASSERT_EQ(grey, destination.Row(y)[x]) << x << "," << y;
                    continue;
                }
                const std::uint8_t* d = destination.Row(y) + 3 * x;
                const bool grey24 = c.gray != 0;
                ASSERT_EQ(grey24 ? grey : colour.blue, d[0]) << x << "," << y;
                ASSERT_EQ(grey24 ? grey : colour.green, d[1]) << x << "," << y;
                ASSERT_EQ(grey24 ? grey : colour.red, d[2]) << x << "," << y;
            }
    }
}

// Pages with more colours than the format holds go through the octree
// reduction: a palette of at most that many colours, black and white for a
// grey 1-bit target.
TEST(PreparePageForSaving, ReductionPaths) {
    struct Case {
        const char* what;
        std::int32_t source;
        std::int32_t wanted;
        std::uint32_t colours;
        std::int32_t gray;
        std::int32_t dither;
    } cases[] = {
        {"palette to fewer colours", kPalette8, kPalette8, 16, 0, 0},
        {"colour page to a palette", kRgb24, kPalette8, 256, 0, 1},
        {"colour page to two colours", kRgb24, kMono1, 2, 0, 0},
        {"colour 1-bit page to black and white", kMono1, kMono1, 2, 1, 0},
        {"grey page to black and white, dithered", kGray8, kMono1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page source;
        // 37 by 9 is 333 pixels, more than a table of 256 can hold if they all differ. The Mono1
        // source keeps its random colours here, so it cannot take the shortcut of a page that is
        // already grey.
        RandomPage(source, c.source, 37, 9, 21);
        Page destination;
        OuterMeter outer;
        ASSERT_EQ(kOk, PreparePageForSaving(source, destination, c.wanted, c.colours, c.dither, c.gray, &StageCallback,
                                            &outer.meter));
        ASSERT_EQ(c.wanted, destination.format);
        EXPECT_EQ(37, destination.Width());
        EXPECT_EQ(9, destination.Height());
        // The reduction may end with fewer colours than allowed, but an empty table would leave
        // the pixels without a colour.
        EXPECT_GE(destination.header.clrUsed, 1u);
        EXPECT_LE(destination.header.clrUsed, c.colours);
        EXPECT_EQ(outer.meter.unitsPerWeight, outer.meter.position);
        if (c.gray && c.wanted == kMono1) {
            // Adding the channels tests all three at once: the sum is 0 only if each is 0, and 765
            // only if each is 255. Entry 0 has to be the black one.
            EXPECT_EQ(0, destination.colours[0].red + destination.colours[0].green + destination.colours[0].blue);
            EXPECT_EQ(3 * 255, destination.colours[1].red + destination.colours[1].green + destination.colours[1].blue);
        }
    }
}

// A refusal at any report of the preparation ends it with Cancelled.
TEST(PreparePageForSaving, EveryReportCanCancel) {
    Page source;
    RandomPage(source, kPalette8, 9, 4, 3);
    std::size_t calls = 0;
    {
        Page destination;
        tvxtest::ProgressLog log;
        // A first run without refusals counts the reports, so the loop below follows the
        // preparation when its number of reports changes.
        ASSERT_EQ(kOk, PreparePageForSaving(source, destination, kRgb24, 0, 0, 1, &tvxtest::ProgressLog::Call, &log));
        calls = log.calls.size();
    }
    // With fewer reports the loop would try one refusal or none and the test would pass while
    // proving little. Three reports give refusals at 1 and 2.
    ASSERT_GE(calls, 3u);
    for (std::size_t k = 1; k < calls; ++k) {
        // A new destination and log for each run, so nothing left by a cancelled preparation
        // reaches the next.
        Page destination;
        tvxtest::ProgressLog log;
        log.refuseAt = k;
        EXPECT_EQ(Cancelled,
                  PreparePageForSaving(source, destination, kRgb24, 0, 0, 1, &tvxtest::ProgressLog::Call, &log))
            << "refused at call " << k;
    }
}

// ---- Writing through the library object ---------------------------------------

// The test plug-in joins the library's registry for these tests.
class WritingWithTestFormats : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_ = LoadPluginFile(tvxtest::TestPluginFile("fmt_test").c_str());
        ASSERT_NE(nullptr, plugin_);
        // The registry belongs to the library object and outlives the test, so TearDown has to
        // take the entry out again.
        ASSERT_EQ(kOk, Library().plugins.Append(plugin_));
        image_ = Library().CreateEmptyImage();
    }
    void TearDown() override {
        Library().RemoveImage(image_);
        PointerList& plugins = Library().plugins;
        // Runs from the end so that a removal does not shift entries still to be visited. The
        // plug-in leaves the list before it is unloaded; the other way round, the registry would
        // hold a pointer to something gone.
        for (std::int32_t i = plugins.Count() - 1; i >= 0; --i)
            if (plugins.At(i) == plugin_) plugins.RemoveAt(i);
        UnloadPlugin(plugin_);
    }
    Page& AddPage(std::int32_t format, std::int32_t width, std::int32_t height) {
        Page* page = new Page;
        RandomPage(*page, format, width, height, 11);
        // Inserted at the front, so the newest page is number 0, the one the tests name in their
        // calls. The check is an EXPECT because ASSERT needs a function that returns void.
        EXPECT_EQ(kOk, HandleToImage(image_)->InsertPage(0, page));
        return *page;
    }
    FormatPlugin* plugin_ = nullptr;
    ImageHandle image_ = 0;
};

constexpr std::uint32_t kTpg1 = MakeTag('T', 'P', 'G', '1');

// The save check's flags (the test format returns the page's 'TFIX') act on
// the prepared page: channels reordered, rows turned over, rows mirrored.
TEST_F(WritingWithTestFormats, FixingFlagsActOnThePreparedPageOnly) {
    Page& page = AddPage(kRgb24, 3, 2);
    const std::vector<std::uint8_t> before = tvxtest::Snapshot(page);
    ASSERT_EQ(kOk, Library().SetSaveFormat(image_, 0, static_cast<std::int32_t>(kTpg1)));
    ASSERT_EQ(kOk, Library().SetSaveParam(image_, 0, 24, 0, 0));
    // The wanted fixes travel as an integer field on the page itself, so they have to be set
    // before the write, as do the save format and parameters.
    ASSERT_EQ(kOk, page.fields.SetInteger(MakeTag('T', 'F', 'I', 'X'), 2 | TVX_FIX_FLIP_ROWS | TVX_FIX_MIRROR_ROWS));
    tvxtest::TempFolder folder;
    const std::string path = folder.PathOf("fixed.tpg");
    ASSERT_EQ(kOk, Library().AppendPageToFile(image_, 0, path.c_str(), 0));
    // The fixes must be made on the prepared page, so the pixels in the image are the same after
    // the write.
    EXPECT_EQ(before, tvxtest::Snapshot(page));
    const std::vector<std::uint8_t> file = FileBytes(path);
    const std::size_t rows = 8 + 24;  // file header, page header
    // Three 24-bit pixels take 9 bytes, padded to 12, so the file has 32 + 2 * 12 = 56 bytes.
    ASSERT_EQ(rows + 2 * 12, file.size());
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x) {
            // Undoes the flip and the mirroring: the file's first pixel, at byte 32, has to be the
            // last pixel of the page's last row, with its first and third bytes exchanged.
            const std::uint8_t* from = page.Row(1 - y) + 3 * (2 - x);
            const std::uint8_t* to = file.data() + rows + 12 * y + 3 * x;
            EXPECT_EQ(from[2], to[0]);
            EXPECT_EQ(from[1], to[1]);
            EXPECT_EQ(from[0], to[2]);
        }
    // The row padding reaches the file as zeros, whatever the page holds.
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t i = 9; i < 12; ++i) EXPECT_EQ(0, file[rows + 12 * y + i]) << y << "," << i;
}

TEST_F(WritingWithTestFormats, SettersLeaveFieldsHoldingTextAlone) {
    Page& page = AddPage(kGray8, 2, 2);
    ASSERT_EQ(kOk, page.fields.SetText(kTagBpp, "eight"));
    // Index -1 stands in place of a page number, and the checks below show that page 0 is reached
    // by it. The call reports kOk although it leaves one field as it was.
    ASSERT_EQ(kOk, Library().SetSaveParam(image_, -1, 8, 1, 0));
    const TextField* bpp = page.fields.Find(kTagBpp);
    ASSERT_NE(nullptr, bpp);
    EXPECT_EQ(kFieldText, bpp->type);
    EXPECT_STREQ("eight", TextFieldList::TextOf(*bpp));
    // The grey setting must still arrive: a field that is skipped does not keep the others from
    // being set.
    const TextField* gray = page.fields.Find(kTagGray);
    ASSERT_NE(nullptr, gray);
    EXPECT_EQ(1u, gray->value);
}

// Whichever allocation fails, a write either succeeds or fails with its
// code, the old file keeps its bytes, no temporary file stays, and nothing
// leaks (the leak checker sees the end of the run).
TEST_F(WritingWithTestFormats, EveryFailingAllocationLeavesTheOldFile) {
    AddPage(kPalette8, 7, 3);
    ASSERT_EQ(kOk, Library().SetSaveFormat(image_, 0, static_cast<std::int32_t>(kTpg1)));
    // A palette page saved as grey 24 bits cannot simply be copied, so the allocations of the
    // conversion are among those made to fail.
    ASSERT_EQ(kOk, Library().SetSaveParam(image_, 0, 24, 1, 0));
    tvxtest::TempFolder folder;
    const std::string old = tvxtest::TestFile("TPG1", {tvxtest::MakeTestPage(1, 2, 2, 9)});
    for (std::int32_t mode : {1, 2}) {
        const std::string path = folder.Write("old.tpg", old);
        int succeeded = 0;
        // n allocations succeed before one fails, so rising n moves the failure through the whole
        // write until it lies beyond the end. Successes are counted in total, not in a row, and
        // 200 bounds the loop if the write never gets through.
        for (int n = 0; n < 200 && succeeded < 3; ++n) {
            const std::vector<std::uint8_t> before = FileBytes(path);
            MemFailAfter(n);
            const ResultCode result = Library().AppendPageToFile(image_, 0, path.c_str(), mode);
            // Switched off before anything is checked, so that the failure hits the write and
            // nothing after it.
            MemFailAfter(-1);
            EXPECT_EQ((std::set<std::string>{"old.tpg"}), Names(folder)) << "allocation " << n;
            if (result == kOk) {
                ++succeeded;
                EXPECT_NE(before, FileBytes(path));
                // Puts the old file back, so the next round meets the same starting point as the
                // first.
                folder.Write("old.tpg", old);
            } else {
                // Detection that cannot build a signature matcher finds no
                // format for the old file.
                EXPECT_TRUE(result == OutOfMemory || (mode == 2 && result == FileFormatUnsupported))
                    << "allocation " << n << ": " << std::hex << result;
                EXPECT_EQ(before, FileBytes(path)) << "allocation " << n;
            }
        }
        // Fewer than three means the loop ran into its bound of 200, and allocations late in the
        // write may not have been tried.
        EXPECT_EQ(3, succeeded) << "mode " << mode;
    }
}

// ---- Platform services ---------------------------------------------------------

TEST(FileReplacementServices, TemporaryFilesAreNewAndBesideTheTarget) {
    tvxtest::TempFolder folder;
    const std::string target = folder.PathOf("target.bmp");
    char first[platform::kMaxPathBytes];
    char second[platform::kMaxPathBytes];
    // The call creates the file and does not merely propose a name, so the second call finds the
    // first name taken.
    ASSERT_TRUE(platform::CreateFileBeside(target.c_str(), first, sizeof first));
    ASSERT_TRUE(platform::CreateFileBeside(target.c_str(), second, sizeof second));
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        // A rename can put the new file in the target's place in one step only within one file
        // system, hence the same folder.
        EXPECT_EQ(std::filesystem::path(target).parent_path(), std::filesystem::path(name).parent_path());
        // file_size throws for a missing file, so this line also proves that the file exists.
        EXPECT_EQ(0u, std::filesystem::file_size(name));
    }
    EXPECT_FALSE(platform::CreateFileBeside(folder.PathOf("missing/target.bmp").c_str(), first, sizeof first));
    // A buffer too small for the name is refused, not overrun.
    char tiny[8];
    EXPECT_FALSE(platform::CreateFileBeside(target.c_str(), tiny, sizeof tiny));
}

TEST(FileReplacementServices, RenamesWithAndWithoutReplacing) {
    tvxtest::TempFolder folder;
    const std::string a = folder.Write("a", std::string("first"));
    const std::string b = folder.Write("b", std::string("second"));
    // Refused because b exists, and both files must be as before: b is read next, and a is still
    // there for the replacing rename.
    EXPECT_EQ(platform::RenameResult::Exists, platform::RenameNoReplace(a.c_str(), b.c_str()));
    EXPECT_EQ("second", Text(b));
    EXPECT_EQ(platform::RenameResult::Done, platform::RenameReplacing(a.c_str(), b.c_str()));
    EXPECT_EQ("first", Text(b));
    // The replacing rename has freed the name a, so the same call that was refused above now goes
    // through.
    EXPECT_EQ(platform::RenameResult::Done, platform::RenameNoReplace(b.c_str(), a.c_str()));
    EXPECT_EQ((std::set<std::string>{"a"}), Names(folder));
    EXPECT_EQ(platform::PathKind::File, platform::PathKindOf(a.c_str()));
    // A folder is neither File nor Missing, and below it does not count as writable either.
    EXPECT_EQ(platform::PathKind::Other, platform::PathKindOf(folder.Folder().c_str()));
    EXPECT_EQ(platform::PathKind::Missing, platform::PathKindOf(b.c_str()));
    EXPECT_TRUE(platform::FileWritable(a.c_str()));
    EXPECT_FALSE(platform::FileWritable(folder.Folder().c_str()));
}

// A target held open by a reader (as an image read on demand holds its
// file) is replaced all the same; the reader keeps the old bytes, and no
// other file is left once it closes.
TEST(FileReplacementServices, AFileHeldByAReaderIsReplaced) {
    tvxtest::TempFolder folder;
    const std::string target = folder.Write("target", std::string("old bytes"));
    const std::string replacement = folder.Write("new", std::string("new"));
    void* reader = platform::OpenDiskFile(target.c_str(), platform::FileDisposition::OpenExisting, false, nullptr);
    ASSERT_NE(nullptr, reader);
    EXPECT_TRUE(platform::FileWritable(target.c_str()));
    EXPECT_EQ(platform::RenameResult::Done, platform::RenameReplacing(replacement.c_str(), target.c_str()));
    char old[9] = {};
    // The read comes after the rename, so the 9 bytes must come from the old file through the open
    // handle. They have no terminator, which is why the string is built with its length.
    EXPECT_EQ(9, platform::ReadDiskFile(reader, 0, old, 9));
    EXPECT_EQ("old bytes", std::string(old, 9));
    // Closed before the folder is listed: the old file may keep a name there for as long as the
    // reader holds it.
    platform::CloseDiskFile(reader);
    EXPECT_EQ("new", Text(target));
    EXPECT_EQ((std::set<std::string>{"target"}), Names(folder));
}

#ifndef _WIN32
TEST(FileReplacementServices, LinksAreFollowedToTheFinalTarget) {
    tvxtest::TempFolder folder;
    std::filesystem::create_directory(folder.PathOf("sub"));
    folder.Write("sub/real", std::string("x"));
    // link -> sub/hop (relative to the link's folder) -> real (relative to sub)
    std::filesystem::create_symlink("real", folder.PathOf("sub/hop"));
    std::filesystem::create_symlink("sub/hop", folder.PathOf("link"));
    // The two links point at each other, so following them never reaches a file; resolving has to
    // give up and return false instead of running on.
    std::filesystem::create_symlink("loop2", folder.PathOf("loop1"));
    std::filesystem::create_symlink("loop1", folder.PathOf("loop2"));
    std::filesystem::create_symlink("nowhere", folder.PathOf("dangling"));
    char resolved[platform::kMaxPathBytes];
    ASSERT_TRUE(platform::ResolveFilePath(folder.PathOf("link").c_str(), resolved, sizeof resolved));
    // Both sides are made canonical because the temporary folder may itself lie behind a link,
    // which would make equal files differ as text.
    EXPECT_EQ(std::filesystem::canonical(folder.PathOf("sub/real")), std::filesystem::canonical(resolved));
    EXPECT_FALSE(platform::ResolveFilePath(folder.PathOf("loop1").c_str(), resolved, sizeof resolved));
    // A link to nothing still resolves, to the path its target would have, so a write can create
    // the file there.
    ASSERT_TRUE(platform::ResolveFilePath(folder.PathOf("dangling").c_str(), resolved, sizeof resolved));
    EXPECT_EQ(folder.PathOf("nowhere"), std::string(resolved));
    // The link itself occupies the name, so the path is not Missing although there is no file
    // behind it.
    EXPECT_EQ(platform::PathKind::Other, platform::PathKindOf(folder.PathOf("dangling").c_str()));
    // A path without links comes back unchanged.
    ASSERT_TRUE(platform::ResolveFilePath(folder.PathOf("sub/real").c_str(), resolved, sizeof resolved));
    EXPECT_EQ(folder.PathOf("sub/real"), std::string(resolved));
}
#endif

}  // namespace
