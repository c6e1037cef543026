// Reading images through the exports: the failure table, the built-in BMP
// format's edge cases, the eager reads (page by page and all pages at once)
// and pages decoded on first use, with the multi-page test plug-in's files
// written into a temporary folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "host_callbacks.h"
#include "temp_folder.h"
#include "test_format_files.h"
#include "tvx_loader.h"
#include "tvx_plugin.h"

namespace {

using namespace tvxtest;

constexpr TVX_RESULT kOk = 0;

// Removes the image at the end of the scope.
struct ImageGuard {
    explicit ImageGuard(TVX_RESULT handle) : image(handle) {}
    ~ImageGuard() {
        if (!TVX_FAILED(image)) TVX(TVX_RemoveImage)(image);
    }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
    TVX_RESULT image;
};

// A Gray8 page whose bytes count up from seed, with a grey ramp as its
// colour table so that a pixel's colour shows its byte.
TestPage GreyPage(uint32_t width, uint32_t height, uint8_t seed) {
    TestPage page = MakeTestPage(1, width, height, seed);
    for (uint32_t i = 0; i < 256; ++i) page.colours.push_back(i * 0x010101u);
    return page;
}

// Three Gray8 pages of different widths; page i's bytes count up from 10 i.
std::vector<TestPage> ThreePages() { return {GreyPage(3, 2, 0), GreyPage(5, 2, 10), GreyPage(6, 3, 20)}; }

// The grey level of a Gray8 page's pixel as the host reads it (a grey colour).
int32_t GreyAt(TVX_IMAGE image, int32_t page, int32_t x, int32_t y) {
    const TVX_RESULT colour = TVX(TVX_GetPixel)(image, page, x, y);
    return TVX_FAILED(colour) || colour < 0 ? -1 : colour & 0xFF;
}

// ---- Failures ---------------------------------------------------------------

TEST(Reading, FilesThatCannotBeOpenedOrRecognised) {
    TempFolder folder;
    const std::string empty = folder.Write("empty.bmp", std::string());
    const std::string unknown = folder.Write("unknown.dat", std::string("QRST and more bytes"));
    const std::string badFormat = folder.Write("format7.tct", std::string("TCTLP"));
    const std::string noInstance = folder.Write("noinstance.tct", std::string("TCTLC"));
    struct Case {
        const char* what;
        std::string path;
        TVX_RESULT expected;
    } cases[] = {
        {"missing file", folder.PathOf("missing.bmp"), TVX_INVALID_ARGUMENT},
        {"empty file", empty, TVX_INVALID_ARGUMENT},
        {"directory", folder.Folder(), TVX_INVALID_ARGUMENT},
        {"no format accepts the data", unknown, TVX_FILE_ERROR},
        {"plug-in cannot open an instance", noInstance, TVX_FILE_ERROR},
        {"page of pixel format 7", badFormat, TVX_FAILED_GENERIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, TVX(TVX_ReadImageFromFile)(c.path.c_str(), nullptr, 0));
        // The pixel-format refusal belongs to the eager read; on demand the
        // page is just left out.
        if (c.expected != TVX_FAILED_GENERIC) {
            EXPECT_EQ(c.expected, TVX(TVX_AddImageFromFile)(c.path.c_str(), nullptr, 0));
        } else {
            ImageGuard added(TVX(TVX_AddImageFromFile)(c.path.c_str(), nullptr, 0));
            ASSERT_FALSE(TVX_FAILED(added.image));
            EXPECT_EQ(0, TVX(TVX_GetPagesCount)(added.image));
        }
        EXPECT_FALSE(FileHeldOpen(c.path));
    }
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReadImageFromFile)(nullptr, nullptr, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_AddImageFromFile)(nullptr, nullptr, 0));
}

TEST(Reading, LockedFileCannotBeOpened) {
    TempFolder folder;
    const std::string path = folder.Write("locked.tpg", TestFile("TPG1", ThreePages()));
    FileLock lock(path);
    if (!lock.Locked()) GTEST_SKIP() << "files cannot be locked against reading on this system";
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
}

TEST(Reading, MemoryThatHoldsNoImage) {
    const std::string unknown = "QRST and more bytes";
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_ReadImageFromMemory)(nullptr, 100, nullptr, 0));
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_ReadImageFromMemory)(unknown.data(), 0, nullptr, 0));
    EXPECT_EQ(TVX_FILE_ERROR,
              TVX(TVX_ReadImageFromMemory)(unknown.data(), static_cast<int32_t>(unknown.size()), nullptr, 0));
}

TEST(Reading, RefusedSyncLeavesNoImage) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    const TVX_RESULT before = TVX(TVX_CreateEmptyImage)();
    ASSERT_FALSE(TVX_FAILED(before));
    SyncRecorder sync;
    sync.answer = 0;
    TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_ReadPage)(before, -1));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_CloseImageFile)(before));
    TVX(TVX_SetSync)(nullptr, 0);
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_EQ(kOk, TVX(TVX_RemoveImage)(before));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReadPage)(before, -1));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_CloseImageFile)(before));
}

// ---- The built-in BMP format ------------------------------------------------

std::vector<uint8_t> Bmp24(int32_t width, int32_t height) {
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(3u * width, 0x40));
    recipe.pixels = StoreRows(rows);
    return BuildBmp(recipe);
}

TEST(ReadingBmp, TheFirstTenBytesGiveAnImageWithoutPages) {
    const std::vector<uint8_t> file = Bmp24(4, 2);
    ImageGuard image(TVX(TVX_ReadImageFromMemory)(file.data(), 10, nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image.image));
}

TEST(ReadingBmp, UncompressedPageHasNoCompressionSourceFormatOrInterlacing) {
    TempFolder folder;
    const std::string path = folder.Write("plain.bmp", Bmp24(4, 2));
    ImageGuard image(TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_FALSE(FileHeldOpen(path));
    ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image.image));
    int32_t value = 12345;
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetCompression)(image.image, 0, &value));
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetSrcFormat)(image.image, 0, &value));
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetInterlaced)(image.image, 0, &value));
    EXPECT_EQ(12345, value);
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetCompression)(image.image, 1, &value));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetCompression)(image.image, -1, &value));
}

// 8-bit run-length data is stored bottom row first: the decoder asks for the
// rows to be turned over, and the page's 'COMP' field says 8.
TEST(ReadingBmp, RunLengthPageIsTurnedTheRightWayUpAndReportsItsCompression) {
    BmpRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = 8;
    recipe.compression = 1;
    recipe.coloursUsed = 4;
    recipe.palette = TestPalette(4);
    // Stored bottom row first: the bottom row is index 1, the top row index 2.
    recipe.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    TempFolder folder;
    const std::string path = folder.Write("rle8.bmp", BuildBmp(recipe));
    for (auto read : {TVX(TVX_ReadImageFromFile), TVX(TVX_AddImageFromFile)}) {
        ImageGuard image(read(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        int32_t value = 0;
        ASSERT_EQ(kOk, TVX(TVX_GetCompression)(image.image, 0, &value));
        EXPECT_EQ(8, value);
        // Palette entry i is blue i, green 255 - i, red 3 i.
        EXPECT_EQ(0x0002FD06, TVX(TVX_GetPixel)(image.image, 0, 0, 0));
        EXPECT_EQ(0x0001FE03, TVX(TVX_GetPixel)(image.image, 0, 3, 1));
        EXPECT_FALSE(FileHeldOpen(path));
    }
}

// A 75-byte file whose header describes a 3 x 134,217,730 page at 16 bits
// (1.5 GiB of pixels): the page is refused at its description, so an eager
// read fails and an on-demand read has no page, without committing the page.
// A large page that its file could fill is described on demand, and the host
// sees its size before anything is decoded.
TEST(ReadingBmp, PagesFarLargerThanTheFileAreRefused) {
    const std::string bomb(
        "\x42\x6D\x52\x00\x00\x00\x00\x21\x00\x00\x42\x00\x00\x28\x00\x00\x80\x00\x03"
        "\x00\x00\x00\x02\x00\x00\x08\x01\x00\x10\x00\x03\x00\x00\x00\x00\x00\x00\x00"
        "\x13\x0B\x00\x9E\x13\x0B\x00\xB3\x00\x00\x00\x00\x00\x13\x0B\x00\x00\x13\x00"
        "\x00\x02\x00\x00\x00\x01\x00\xE5\x10\x53\x03\x00\x00\x00\x00\xFF\xFF\x00",
        75);
    TempFolder folder;
    const std::string path = folder.Write("bomb.bmp", bomb);
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_ReadImageFromMemory)(bomb.data(), static_cast<int32_t>(bomb.size()), nullptr, 0));
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    {
        ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image.image));
        EXPECT_FALSE(FileHeldOpen(path));
    }

    // 4096 x 16385 at 8 bits (64 MiB and a row) in a file of 1/256 of that.
    BmpRecipe recipe;
    recipe.width = 4096;
    recipe.height = 16385;
    recipe.bitCount = 8;
    std::vector<uint8_t> large = BuildBmp(recipe);
    large.resize(4096u * 16385 / 256, 0);
    const std::string largePath = folder.Write("large.bmp", large);
    ImageGuard image(TVX(TVX_AddImageFromFile)(largePath.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(4096, TVX(TVX_GetPageWidth)(image.image, 0));
    EXPECT_EQ(16385, TVX(TVX_GetPageHeight)(image.image, 0));
    EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(image.image));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image.image));
}

// ---- Eager reads --------------------------------------------------------------

TEST(ReadingEager, EveryPageIsDecodedAndTheFileClosed) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    ProgressRecorder progress;
    ImageGuard image(TVX(TVX_ReadImageFromFile)(path.c_str(), &ProgressRecorder::Callback, UserValue(&progress)));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_FALSE(FileHeldOpen(path));
    ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(5, TVX(TVX_GetPageWidth)(image.image, 1));
    EXPECT_EQ(3, TVX(TVX_GetPageHeight)(image.image, 2));
    EXPECT_EQ(10 + 8 + 2, GreyAt(image.image, 1, 2, 1));  // row stride 8: byte 8 + 2
    EXPECT_EQ(0, TVX(TVX_ReadPage)(image.image, -1));
    // Phase 1 first with the whole span, phase 3 once at the end, the
    // positions in between rising to the whole span.
    ASSERT_GE(progress.calls.size(), 3u);
    EXPECT_EQ(1, progress.calls.front().first);
    EXPECT_EQ(3, progress.calls.back().first);
    EXPECT_EQ(1u, progress.Count(1));
    EXPECT_EQ(1u, progress.Count(3));
    const uint32_t total = progress.calls.front().second;
    uint32_t highest = 0;
    for (const auto& call : progress.calls) {
        if (call.first != 2) continue;
        EXPECT_LE(call.second, total);
        if (call.second > highest) highest = call.second;
    }
    EXPECT_EQ(total, highest);
    EXPECT_EQ(total, progress.calls.back().second);
}

// Cancels at the first report past the first page's share of the work.
struct CancelAfterFirstPage {
    uint32_t total = 0;
    int reports = 0;
    static int32_t TVX_CALL Callback(int32_t phase, uint32_t value, int32_t user) {
        auto* self = reinterpret_cast<CancelAfterFirstPage*>(static_cast<intptr_t>(user));
        ++self->reports;
        if (phase == 1) self->total = value;
        return phase == 2 && value > self->total / 3 ? 0 : 1;
    }
};

TEST(ReadingEager, HostCancellingAfterTheFirstPageKeepsThatPage) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    CancelAfterFirstPage host;
    ImageGuard image(TVX(TVX_ReadImageFromFile)(path.c_str(), &CancelAfterFirstPage::Callback, UserValue(&host)));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(3, TVX(TVX_GetPageWidth)(image.image, 0));
    EXPECT_FALSE(FileHeldOpen(path));
}

TEST(ReadingEager, CancellingAtTheFirstReportFails) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    ProgressRecorder progress;
    progress.cancelAt = 0;
    EXPECT_EQ(TVX_CANCELLED,
              TVX(TVX_ReadImageFromFile)(path.c_str(), &ProgressRecorder::Callback, UserValue(&progress)));
    EXPECT_FALSE(FileHeldOpen(path));
}

TEST(ReadingEager, PagesThatCannotBeDescribedOrDecodedAreLeftOut) {
    std::string truncated = TestFile("TPG1", ThreePages());
    truncated.resize(truncated.size() - 3);  // the last page's rows come short
    struct Case {
        const char* what;
        std::string bytes;
        int32_t pages;
        TVX_RESULT failure;  // 0: the read succeeds with `pages` pages
    } cases[] = {
        {"last page short", truncated, 2, 0},
        {"decoding fails", "TCTLD", 0, 0},
        // Pages refused as bad data are left out; a read left with no page
        // at all fails.
        {"more pages declared than present", TestFile("TPG1", ThreePages(), 5), 3, 0},
        {"the only page's description refused", "TCTLI", 0, TVX_FILE_ERROR},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("case.bin", c.bytes);
        const TVX_RESULT fromFile = TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0);
        const TVX_RESULT fromMemory =
            TVX(TVX_ReadImageFromMemory)(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr, 0);
        ImageGuard guards[] = {ImageGuard(fromFile), ImageGuard(fromMemory)};
        for (const ImageGuard& read : guards) {
            if (c.failure != 0) {
                EXPECT_EQ(c.failure, read.image);
                continue;
            }
            ASSERT_FALSE(TVX_FAILED(read.image));
            EXPECT_EQ(c.pages, TVX(TVX_GetPagesCount)(read.image));
        }
        EXPECT_FALSE(FileHeldOpen(path));
        // On demand every page that is described waits for its first use.
        ImageGuard added(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(added.image));
        if (c.failure != 0) {
            EXPECT_EQ(0, TVX(TVX_GetPagesCount)(added.image));
        }
    }
}

TEST(ReadingEager, MemoryIsNeverWritten) {
    std::vector<TestPage> pages = ThreePages();
    pages[0].fixFlags = TVX_FIX_FLIP_ROWS;
    const std::string bytes = TestFile("TPG1", pages);
    const std::string copy = bytes;
    ImageGuard image(TVX(TVX_ReadImageFromMemory)(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(copy, bytes);
}

// ---- Page fixes ----------------------------------------------------------------

TEST(ReadingFixes, FlagsTurnRowsOverAndReorderChannels) {
    TestPage flipped = GreyPage(2, 3, 0);  // rows 0,1 / 4,5 / 8,9
    flipped.fixFlags = TVX_FIX_FLIP_ROWS;
    TestPage swapped = MakeTestPage(3, 1, 1, 0);
    swapped.rows = {0x11, 0x22, 0x33, 0};
    swapped.fixFlags = 2;  // the channel order code that exchanges the first and the third byte
    const std::string bytes = TestFile("TPG1", {flipped, swapped});
    for (bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand ? "on demand" : "eager");
        TempFolder folder;
        const std::string path = folder.Write("fixes.tpg", bytes);
        ImageGuard image(onDemand ? TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0)
                                  : TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        EXPECT_EQ(8, GreyAt(image.image, 0, 0, 0));
        EXPECT_EQ(5, GreyAt(image.image, 0, 1, 1));
        EXPECT_EQ(0, GreyAt(image.image, 0, 0, 2));
        const TVX_RESULT pixel = TVX(TVX_GetPixel)(image.image, 1, 0, 0);
        // Stored blue 0x11, green 0x22, red 0x33; reordered to blue 0x33 and
        // red 0x11: the Windows colour value has red in its lowest byte.
        EXPECT_EQ(0x00332211, pixel);
    }
}

// Every pixel format with each row-order fix: the fixed page shows the
// plain page's pixel from the mirrored column and the turned-over row.
TEST(ReadingFixes, FlipAndMirrorInEveryPixelFormat) {
    struct Case {
        uint32_t pixelFormat;
        uint32_t width;
    } formats[] = {{0, 21}, {1, 7}, {2, 5}, {3, 6}};
    const uint32_t fixes[] = {TVX_FIX_FLIP_ROWS, TVX_FIX_MIRROR_ROWS, TVX_FIX_FLIP_ROWS | TVX_FIX_MIRROR_ROWS};
    TempFolder folder;
    for (const Case& c : formats) {
        TestPage plain = MakeTestPage(c.pixelFormat, c.width, 3, 7);
        const uint32_t colours = c.pixelFormat == 0 ? 2 : c.pixelFormat == 3 ? 0 : 256;
        for (uint32_t i = 0; i < colours; ++i) plain.colours.push_back(i * 0x030507u);
        if (c.pixelFormat == 0) plain.colours = {0x000000u, 0xFFFFFFu};
        std::vector<TestPage> pages = {plain};
        for (uint32_t fix : fixes) {
            TestPage fixed = plain;
            fixed.fixFlags = fix;
            pages.push_back(fixed);
        }
        const std::string path = folder.Write("fixes.tpg", TestFile("TPG1", pages));
        ProgressRecorder progress;
        ImageGuard image(TVX(TVX_ReadImageFromFile)(path.c_str(), &ProgressRecorder::Callback, UserValue(&progress)));
        ASSERT_FALSE(TVX_FAILED(image.image));
        ASSERT_EQ(4, TVX(TVX_GetPagesCount)(image.image));
        // The flips report to nobody: the host sees one operation.
        EXPECT_EQ(1u, progress.Count(1));
        EXPECT_EQ(1u, progress.Count(3));
        for (int32_t page = 1; page <= 3; ++page) {
            const uint32_t fix = fixes[page - 1];
            SCOPED_TRACE("pixel format " + std::to_string(c.pixelFormat) + ", fix " + std::to_string(fix));
            const auto w = static_cast<int32_t>(c.width);
            int mismatches = 0;
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const int32_t fromX = (fix & TVX_FIX_MIRROR_ROWS) ? w - 1 - x : x;
                    const int32_t fromY = (fix & TVX_FIX_FLIP_ROWS) ? 2 - y : y;
                    mismatches += TVX(TVX_GetPixel)(image.image, page, x, y) !=
                                  TVX(TVX_GetPixel)(image.image, 0, fromX, fromY);
                }
            EXPECT_EQ(0, mismatches);
        }
    }
}

// ---- All pages in one call -------------------------------------------------------

TEST(ReadingAllPages, UniformAndMixedFormatsDecodeEveryPageInOneCall) {
    std::vector<TestPage> uniform = {GreyPage(4, 2, 0), GreyPage(4, 2, 50), GreyPage(4, 2, 90)};
    uniform[2].fixFlags = TVX_FIX_FLIP_ROWS;
    TempFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"uniform", TestFile("TPA1", uniform)}, {"mixed", TestFile("TPB1", ThreePages())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("all.bin", c.bytes);
        for (auto read : {TVX(TVX_ReadImageFromFile), TVX(TVX_AddImageFromFile)}) {
            ProgressRecorder progress;
            ImageGuard image(read(path.c_str(), &ProgressRecorder::Callback, UserValue(&progress)));
            ASSERT_FALSE(TVX_FAILED(image.image));
            // Read at once even when asked on demand: nothing is left open.
            EXPECT_FALSE(FileHeldOpen(path));
            ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
            EXPECT_EQ(0, TVX(TVX_ReadPage)(image.image, -1));
            EXPECT_EQ(1u, progress.Count(1));
            EXPECT_EQ(1u, progress.Count(3));
        }
        ImageGuard image(
            TVX(TVX_ReadImageFromMemory)(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
        if (std::string(c.what) == "uniform") {
            EXPECT_EQ(50 + 4 + 1, GreyAt(image.image, 1, 1, 1));
            EXPECT_EQ(90 + 1, GreyAt(image.image, 2, 1, 1));  // turned over: row 1 is the file's row 0
        } else {
            EXPECT_EQ(6, TVX(TVX_GetPageWidth)(image.image, 2));
            EXPECT_EQ(20 + 8 + 5, GreyAt(image.image, 2, 5, 1));
        }
    }
}

TEST(ReadingAllPages, FailuresOfDescriptionsAndDecoding) {
    std::vector<TestPage> badFirst = {MakeTestPage(1, 4, 2), MakeTestPage(1, 4, 2)};
    badFirst[0].pixelFormat = 7;
    badFirst[0].rows.clear();
    std::vector<TestPage> badMixed = {MakeTestPage(1, 4, 2), MakeTestPage(1, 3, 1)};
    badMixed[1].pixelFormat = 7;
    badMixed[1].rows.clear();
    std::string shortUniform = TestFile("TPA1", {MakeTestPage(1, 4, 2), MakeTestPage(1, 4, 2)});
    shortUniform.resize(shortUniform.size() - 2);
    struct Case {
        const char* what;
        std::string bytes;
        TVX_RESULT expected;
    } cases[] = {
        // Page 0 describes every page: all pages are refused.
        {"uniform pages of format 7", TestFile("TPA1", badFirst), TVX_FAILED_GENERIC},
        // The page is left out; this plug-in then refuses to decode fewer
        // pages than the file has.
        {"mixed page of format 7", TestFile("TPB1", badMixed), TVX_FILE_ERROR},
        {"decoding fails", shortUniform, TVX_FILE_ERROR},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("all.bin", c.bytes);
        EXPECT_EQ(c.expected, TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
        EXPECT_EQ(c.expected, TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
        EXPECT_EQ(c.expected,
                  TVX(TVX_ReadImageFromMemory)(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), nullptr, 0));
        EXPECT_FALSE(FileHeldOpen(path));
    }
}

// ---- Pages decoded on first use -----------------------------------------------

TEST(ReadingOnDemand, PagesAreDecodedOnFirstUseAndTheFileClosedAfterTheLast) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    ProgressRecorder progress;
    ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), &ProgressRecorder::Callback, UserValue(&progress)));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_TRUE(progress.calls.empty()) << "nothing is decoded by reading the descriptions";
    EXPECT_TRUE(FileHeldOpen(path));

    EXPECT_EQ(1, TVX(TVX_ReadPage)(image.image, 1));
    EXPECT_EQ(1u, progress.Count(1));
    EXPECT_EQ(1u, progress.Count(3));
    EXPECT_EQ(0, TVX(TVX_ReadPage)(image.image, 1));
    EXPECT_EQ(10 + 8 + 4, GreyAt(image.image, 1, 4, 1));
    EXPECT_TRUE(FileHeldOpen(path));

    // Asking for a setting decodes the page first.
    int32_t value = 0;
    EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetCompression)(image.image, 0, &value));
    EXPECT_EQ(2u, progress.Count(3));
    EXPECT_TRUE(FileHeldOpen(path));

    EXPECT_EQ(1, TVX(TVX_ReadPage)(image.image, -1));
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_EQ(0, TVX(TVX_ReadPage)(image.image, -1));
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(20 + 16 + 5, GreyAt(image.image, 2, 5, 2));
    EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(image.image));
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_ReadPage)(image.image, 3));
}

TEST(ReadingOnDemand, ReadPageCountsEveryPendingPage) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    EXPECT_EQ(3, TVX(TVX_ReadPage)(image.image, -1));
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_EQ(0, TVX(TVX_ReadPage)(image.image, -1));
}

TEST(ReadingOnDemand, ClosingTheFileDiscardsThePendingPages) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    {
        ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(image.image));
        EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image.image));
        EXPECT_FALSE(FileHeldOpen(path));
        EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(image.image));
    }
    {
        ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
        ASSERT_FALSE(TVX_FAILED(image.image));
        EXPECT_EQ(1, TVX(TVX_ReadPage)(image.image, 2));
        EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(image.image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image.image));
        EXPECT_EQ(6, TVX(TVX_GetPageWidth)(image.image, 0));
    }
    {
        // Removing an image with pages still pending closes its file.
        TVX_RESULT image = TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0);
        ASSERT_FALSE(TVX_FAILED(image));
        EXPECT_TRUE(FileHeldOpen(path));
        EXPECT_EQ(kOk, TVX(TVX_RemoveImage)(image));
        EXPECT_FALSE(FileHeldOpen(path));
    }
}

TEST(ReadingOnDemand, APageThatFailsToDecodeDisappears) {
    std::string bytes = TestFile("TPG1", ThreePages());
    bytes.resize(bytes.size() - 3);  // the last page's rows come short
    TempFolder folder;
    const std::string path = folder.Write("short.tpg", bytes);
    ImageGuard image(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(image.image));
    ASSERT_EQ(3, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_ReadPage)(image.image, 2));
    EXPECT_EQ(2, TVX(TVX_GetPagesCount)(image.image));
    EXPECT_TRUE(FileHeldOpen(path));
    EXPECT_EQ(2, TVX(TVX_ReadPage)(image.image, -1));
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_EQ(5, TVX(TVX_GetPageWidth)(image.image, 1));

    // The same through a getter: the page is gone and the call fails.
    const std::string failing = folder.Write("fails.tct", std::string("TCTLD"));
    ImageGuard single(TVX(TVX_AddImageFromFile)(failing.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(single.image));
    ASSERT_EQ(1, TVX(TVX_GetPagesCount)(single.image));
    int32_t value = 0;
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_GetInterlaced)(single.image, 0, &value));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(single.image));
    EXPECT_FALSE(FileHeldOpen(failing));
}

TEST(ReadingOnDemand, TheFileIsSharedForReadingOnlyWhileOpen) {
    TempFolder folder;
    const std::string path = folder.Write("pages.tpg", TestFile("TPG1", ThreePages()));
    ImageGuard first(TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(first.image));
    // Others may read it, through the library or not.
    ImageGuard second(TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0));
    ASSERT_FALSE(TVX_FAILED(second.image));
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(second.image));
    std::ifstream reader(path, std::ios::binary);
    EXPECT_TRUE(reader.good());
    reader.close();
    EXPECT_TRUE(FileHeldOpen(path));
#ifdef _WIN32
    EXPECT_FALSE(std::ofstream(path, std::ios::binary | std::ios::app).good()) << "writing must be refused";
#endif
    EXPECT_EQ(kOk, TVX(TVX_CloseImageFile)(first.image));
    EXPECT_FALSE(FileHeldOpen(path));
    EXPECT_TRUE(std::ofstream(path, std::ios::binary | std::ios::app).good());
}

}  // namespace
