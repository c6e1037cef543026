/*
 * Checks how format detection picks a plug-in and format for a block of data by signature. The
 * first half runs it against fake plug-ins whose callbacks append to one shared call log, so a
 * test can compare the exact order of creating, counting pages and destroying. The fakes take
 * their behaviour from globals, which the fixture resets before each test and a test sets before
 * it calls Detect. The second half runs detection over the built-in plug-in followed by the test
 * plug-in loaded from its file, and reduces each result to a short string. A successful detection
 * leaves its instance open, so the caller has to destroy it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/test_format_files.h"
#include "formats/plugins/builtin_plugin.h"
#include "formats/registry/detect_format.h"
#include "formats/plugins/format_plugin.h"
#include "formats/streams/memory_stream.h"
#include "frame/image_library.h"
#include "frame/progress_meter.h"

using namespace tvx;
using tvxtest::MakeTestPage;
using tvxtest::TestFile;

namespace {

// ---- A plug-in in this program that records how it is called ---------------

std::vector<std::string> g_calls;
// The page count that FakePages answers for every fake format. A test that needs the whole list
// walked sets it to 0, so that no format wins.
std::int32_t g_pages = 1;
bool g_failCreate = false;
std::string* g_scribble = nullptr;  // overwritten at creation, to prove the bytes were copied

std::string Name(std::int32_t format) { return std::to_string(format); }

// The returned handle is no pointer to anything but the number 100 + format. Format 0 therefore
// still gives a non-null handle, and the other two callbacks get the format back by subtracting
// 100.
TVX_FormatInterface TVX_CALL FakeCreate(std::int32_t format, std::int32_t mode, const TVX_StreamFunctions* io) {
    g_calls.push_back("create " + Name(format) + " mode " + std::to_string(mode));
    // Same size as before, so the string is overwritten in place and the pointer the caller handed
    // to detection stays valid.
    if (g_scribble) g_scribble->assign(g_scribble->size(), 'X');
    io->seek(3, 0, io->stream);  // the host must rewind after creation
    return g_failCreate ? nullptr : reinterpret_cast<TVX_FormatInterface>(static_cast<std::intptr_t>(100 + format));
}
std::int32_t TVX_CALL FakeDestroy(TVX_FormatInterface instance) {
    g_calls.push_back("destroy " + Name(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(instance)) - 100));
    return 0;
}
std::int32_t g_positionAtCount = -1;
const TVX_StreamFunctions* g_io = nullptr;
// Seeking by 0 from the current position (origin 1) returns the position without moving it. Since
// FakeCreate left the stream at 3, a recorded 0 proves the rewind in between.
std::int32_t TVX_CALL FakePages(TVX_FormatInterface instance) {
    g_calls.push_back("pages " + Name(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(instance)) - 100));
    if (g_io) g_positionAtCount = g_io->seek(0, 1, g_io->stream);
    return g_pages;
}

// The caller owns the returned plug-in; the fixture deletes it in TearDown. Formats get their
// index from their place in the list, which is the number seen in the call log and in formatIndex.
// The check is an EXPECT because a fatal assertion cannot be used in a function that returns a
// value.
FormatPlugin* FakePlugin(const std::vector<FormatInfo>& formats) {
    auto* plugin = new FormatPlugin();
    plugin->CreateInterface = &FakeCreate;
    plugin->DestroyInterface = &FakeDestroy;
    plugin->GetPagesCount = &FakePages;
    for (const FormatInfo& format : formats) EXPECT_EQ(kOk, plugin->AppendFormat(format));
    return plugin;
}

// A span of -1 takes the data up to its first zero byte. A length of -1 is the default here, while
// -2 makes the entry unusable, as a test below shows. Fields not set stay zero.
FormatInfo Format(const char* signature, std::int32_t span, std::int32_t length = -1) {
    FormatInfo info{};
    info.size = sizeof(FormatInfo);
    info.signature = signature;
    info.signatureSpan = span;
    info.signatureLength = length;
    return info;
}

class FakeDetection : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_pages = 1;
        g_failCreate = false;
        g_scribble = nullptr;
        g_io = nullptr;
    }
    // The list holds plain pointers, so the plug-ins are deleted while the list can still be
    // walked, and only then is the list released.
    void TearDown() override {
        for (std::int32_t i = 0; i < plugins.Count(); ++i) delete static_cast<FormatPlugin*>(plugins.At(i));
        plugins.Release();
    }
    // Stream, function table and meter are members, so g_io and an instance left open do not point
    // at dead locals once this returns. The data itself is not kept here and belongs to the
    // caller.
    ResultCode Detect(const std::string& data) {
        stream.Set(data.data(), static_cast<std::int32_t>(data.size()));
        functions = stream.Functions(&meter);
        g_io = &functions;
        return DetectFormat(plugins, reinterpret_cast<const std::uint8_t*>(data.data()),
                            static_cast<std::int32_t>(data.size()), &functions, &meter, &detected);
    }

    PointerList plugins;
    MemoryStream stream;
    StreamFunctions functions{};
    ProgressMeter meter;
    DetectedFormat detected;
};

}  // namespace

TEST_F(FakeDetection, TriesAcceptedFormatsInOrderWithTheHostsCallOrder) {
    // On "AB", index 0 fails on its letters, index 1 matches A and then any character, and index 2
    // matches both letters written with a backslash.
    plugins.Append(FakePlugin({Format("QQ", 2), Format("A?", 2, 2), Format("\\A\\B", 2)}));
    g_pages = 0;
    EXPECT_EQ(FileFormatUnsupported, Detect("AB"));
    // Format 0 does not match; 1 and 2 do, answer no pages and are destroyed.
    EXPECT_EQ((std::vector<std::string>{"create 1 mode 1", "pages 1", "destroy 1", "create 2 mode 1", "pages 2",
                                        "destroy 2"}),
              g_calls);
    EXPECT_EQ(0, g_positionAtCount);  // rewound between creation and the page count
    EXPECT_EQ(nullptr, detected.instance);
    EXPECT_EQ(-1, detected.formatIndex);
}

TEST_F(FakeDetection, FirstFormatReportingPagesWins) {
    plugins.Append(FakePlugin({Format("QQ", 2)}));
    plugins.Append(FakePlugin({Format("PQ", 2), Format("PQ", 2)}));
    g_pages = 3;
    // Lower-case data matches the upper-case signature. Both formats of the second plug-in would
    // fit, so index 0 shows that the earlier one wins.
    ASSERT_EQ(kOk, Detect("pq"));
    EXPECT_EQ(plugins.At(1), detected.plugin);
    EXPECT_EQ(0, detected.formatIndex);
    EXPECT_EQ(3, detected.pageCount);
    EXPECT_EQ(reinterpret_cast<TVX_FormatInterface>(100), detected.instance);
    EXPECT_EQ((std::vector<std::string>{"create 0 mode 1", "pages 0"}), g_calls);  // left open for the caller
    EXPECT_EQ(1u, meter.totalWeight);  // started for one stage
}

TEST_F(FakeDetection, PluginFailureAsPageCountIsPassedOver) {
    plugins.Append(FakePlugin({Format("PQ", 2)}));
    // As a signed 32-bit number this is negative, so it must not be taken for a page count. The
    // three calls are create, pages and destroy: the instance is still cleaned up.
    g_pages = static_cast<std::int32_t>(0xFF000000u);
    EXPECT_EQ(FileFormatUnsupported, Detect("PQ"));
    EXPECT_EQ(3u, g_calls.size());
}

// A null instance is not passed over like an empty page count. Detection stops there, so the
// equally fitting second format is never created and nothing is destroyed.
TEST_F(FakeDetection, FailedCreationEndsDetection) {
    plugins.Append(FakePlugin({Format("PQ", 2), Format("PQ", 2)}));
    g_failCreate = true;
    EXPECT_EQ(OutOfMemory, Detect("PQ"));
    EXPECT_EQ((std::vector<std::string>{"create 0 mode 1"}), g_calls);
    EXPECT_EQ(nullptr, detected.plugin);
}

TEST_F(FakeDetection, UnusableSignaturesAndSpansAreSkipped) {
    // Entries 0 to 6 each have one defect in the signature, span or length, and the last one is
    // sound. Index 7 in the result shows that skipped entries still count in the numbering.
    plugins.Append(FakePlugin({Format("PQ*", 2), Format("PQ\\", 2), Format("[PQ", 2), Format("", 0),
                               Format(nullptr, 2), Format("PQ", -3), Format("PQ", 2, -2), Format("PQ", 2)}));
    ASSERT_EQ(kOk, Detect("PQ"));
    EXPECT_EQ(7, detected.formatIndex);
    EXPECT_EQ((std::vector<std::string>{"create 7 mode 1", "pages 7"}), g_calls);
}

TEST_F(FakeDetection, SpanUpToTheFirstZeroByte) {
    plugins.Append(FakePlugin({Format("*@", -1)}));
    // The length is given explicitly because a plain literal would end at its zero byte. Only
    // "abc" is matched here, and the 1 behind the zero plays no part. In the next line "ab1" ends
    // in a digit, which @ does not accept.
    EXPECT_EQ(kOk, Detect(std::string("abc\0\x01", 5)));
    EXPECT_EQ(FileFormatUnsupported, Detect(std::string("ab1\0", 4)));
    EXPECT_EQ(kOk, Detect("abc"));  // no zero byte: the whole data
}

TEST_F(FakeDetection, DataShorterThanTheSpanIsRefusedUnlessAStarEndsTheMatch) {
    // The data has 2 bytes. The first entry wants 4 and is refused although its letters fit; the
    // second wants 8 but its star lets the match end early.
    plugins.Append(FakePlugin({Format("BM", 4), Format("B[*]", 8)}));
    ASSERT_EQ(kOk, Detect("BM"));
    EXPECT_EQ(1, detected.formatIndex);
}

TEST_F(FakeDetection, MatchesTheBytesAsTheyWereWhenDetectionBegan) {
    plugins.Append(FakePlugin({Format("PQ", 2), Format("PQ", 2)}));
    std::string data = "PQ";
    g_scribble = &data;  // the first plug-in overwrites the caller's bytes
    g_pages = 0;
    stream.Set(data.data(), 2);
    functions = stream.Functions(&meter);
    EXPECT_EQ(FileFormatUnsupported, DetectFormat(plugins, reinterpret_cast<const std::uint8_t*>(data.data()), 2,
                                                  &functions, &meter, &detected));
    // Two rounds of create, pages and destroy. Had the second format been matched against the
    // overwritten "XX", the log would stop at three calls.
    EXPECT_EQ(6u, g_calls.size());  // the second format still saw "PQ"
}

TEST_F(FakeDetection, NullDataIsAFileError) {
    plugins.Append(FakePlugin({Format("?", 0)}));
    functions = stream.Functions(&meter);
    EXPECT_EQ(FileError, DetectFormat(plugins, nullptr, 10, &functions, &meter, &detected));
    // The null pointer is refused before any plug-in is called, even though a length of 10 was
    // claimed.
    EXPECT_TRUE(g_calls.empty());
}

// ---- The library's own registry and the real test plug-in --------------------

namespace {

// The plug-in list is built once and shared by all tests of the suite. Its order matters: the
// built-in plug-in is index 0 and the loaded one index 1, which is the first number in results
// such as "1/4".
class RealDetection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plugins_ = new PointerList();
        plugins_->Append(RegisterPluginFunctions(BuiltInPluginFunctions()));
        FormatPlugin* test = LoadPluginFile(tvxtest::TestPluginFile("fmt_test").c_str());
        ASSERT_NE(nullptr, test);
        plugins_->Append(test);
    }
    static void TearDownTestSuite() {
        UnloadPlugins(*plugins_);
        delete plugins_;
    }

    // The plug-in index and format index detected, or the failure.
    std::string Detect(const std::string& data, std::int32_t* pages = nullptr) {
        MemoryStream stream;
        stream.Set(data.data(), static_cast<std::int32_t>(data.size()));
        ProgressMeter meter;
        StreamFunctions functions = stream.Functions(&meter);
        DetectedFormat detected;
        ResultCode result = DetectFormat(*plugins_, reinterpret_cast<const std::uint8_t*>(data.data()),
                                         static_cast<std::int32_t>(data.size()), &functions, &meter, &detected);
        // Just the low 16 bits of the failure are shown: 4 is an unsupported format and 3 is out
        // of memory.
        if (result != kOk) return "failed " + std::to_string(result & 0xFFFF);
        if (pages) *pages = detected.pageCount;
        // Detection leaves the winner open, so it is closed here while the stream it was created
        // on still exists.
        detected.plugin->DestroyInterface(detected.instance);
        return std::to_string(plugins_->IndexOf(detected.plugin)) + "/" + std::to_string(detected.formatIndex);
    }

    static PointerList* plugins_;
};
PointerList* RealDetection::plugins_ = nullptr;

}  // namespace

TEST_F(RealDetection, BmpSignatureIgnoresLetterCase) {
    EXPECT_EQ("0/0", Detect("BM\x36\x00"));
    EXPECT_EQ("0/0", Detect("bm"));
    EXPECT_EQ("failed 4", Detect("BA"));
    EXPECT_EQ("failed 4", Detect("B"));
}

TEST_F(RealDetection, LibraryRegistryDetectsBmpAlone) {
    const std::string data = "bm";
    MemoryStream stream;
    stream.Set(data.data(), 2);
    ProgressMeter meter;
    StreamFunctions functions = stream.Functions(&meter);
    DetectedFormat detected;
    // This overload takes no plug-in list and searches the library's own registry, so the result
    // is compared with the first entry there and not with the fixture's list.
    ASSERT_EQ(kOk, DetectFormat(reinterpret_cast<const std::uint8_t*>(data.data()), 2, &functions, &meter, &detected));
    EXPECT_EQ(Library().plugins.At(0), detected.plugin);
    EXPECT_EQ(1, detected.pageCount);
    detected.plugin->DestroyInterface(detected.instance);
    EXPECT_EQ(FileFormatUnsupported, DetectFormat(reinterpret_cast<const std::uint8_t*>("BA"), 2, &functions, &meter,
                                                  &detected));
}

TEST_F(RealDetection, TestFormatsInRegistryOrder) {
    std::int32_t pages = 0;
    EXPECT_EQ("1/0", Detect(TestFile("TPG1", {MakeTestPage(1, 2, 2), MakeTestPage(3, 1, 1)}), &pages));
    EXPECT_EQ(2, pages);
    EXPECT_EQ("1/1", Detect(TestFile("TPA1", {MakeTestPage(1, 2, 2)})));
    EXPECT_EQ("1/2", Detect(TestFile("TPB1", {MakeTestPage(1, 2, 2)})));
    EXPECT_EQ("1/3", Detect("TCTLx"));
}

TEST_F(RealDetection, FormatsAnsweringNoPagesArePassedOverToTheNextThatAccepts) {
    // 'TANY' (format 4) comes after every other test format.
    EXPECT_EQ("1/4", Detect(TestFile("TPG1", {})));
    EXPECT_EQ("1/4", Detect("TCTLZ"));
    EXPECT_EQ("1/4", Detect("TCTLE"));  // a failing page count likewise
    EXPECT_EQ("1/4", Detect("TPG1"));   // too short to hold a page count
    // Three bytes satisfy no format at all, not even the one that caught the cases above.
    EXPECT_EQ("failed 4", Detect("TPG"));
}

// The later format that takes over when a page count is missing gets no chance here, because a
// failed creation ends the search.
TEST_F(RealDetection, FailingCreationStopsDetectionWithOutOfMemory) {
    EXPECT_EQ("failed 3", Detect("TCTLC"));
}
