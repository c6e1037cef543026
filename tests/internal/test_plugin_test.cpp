// The test plug-in's formats behave as its header comment says, so that the
// reading and writing tests can rely on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/test_format_files.h"
#include "formats/plugins/format_plugin.h"
#include "formats/streams/mapped_file_stream.h"
#include "formats/streams/memory_stream.h"
#include "formats/plugins/plugin_host_functions.h"
#include "frame/progress_meter.h"
#include "model/text_field_list.h"

using namespace tvx;
using tvxtest::MakeTestPage;
using tvxtest::TestFile;
using tvxtest::TestPage;

namespace {

// The format numbers that CreateInterface takes in these tests, counted from 0.
enum { kTpg1, kTpa1, kTpb1, kTctl, kTany };

// Loads the plug-in once for all tests of a suite and gives each test an instance of its own. The
// instance works through functions_, which refers to memory_ and meter_, and memory_ points into
// data_. All of them are members because they must last as long as the instance, which TearDown
// destroys before they go.
class TestPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plugin_ = LoadPluginFile(tvxtest::TestPluginFile("fmt_test").c_str()); }
    static void TearDownTestSuite() { UnloadPlugin(plugin_); }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so the tests can use the plug-in
        // without checking it. TearDown still runs and then finds no instance.
        ASSERT_NE(nullptr, plugin_);
        meter_.Start(nullptr, 1);
    }
    void TearDown() override {
        // There is no instance if the test opened nothing or the plug-in refused its data.
        if (instance_) plugin_->DestroyInterface(instance_);
    }

    // Opens the data as a file of the given format and returns the new instance, or null if the
    // plug-in refuses. An earlier instance is overwritten, not destroyed, so a test that opens a
    // second file must destroy the first one itself.
    FormatInterface OpenMemory(std::int32_t format, const std::string& data) {
        data_ = data;  // the stream reads the caller's bytes in place
        memory_.Set(data_.data(), static_cast<std::int32_t>(data_.size()));
        functions_ = memory_.Functions(&meter_);
        instance_ = plugin_->CreateInterface(format, 1, &functions_);
        return instance_;
    }

    // Decodes all pages of a DecodesAllPages file into buffers described by
    // the pages themselves.
    std::int32_t DecodeAll(const std::vector<TestPage>& pages, std::vector<std::vector<std::uint8_t>>* bits,
                           std::vector<std::uint32_t>* flags) {
        const std::int32_t count = static_cast<std::int32_t>(pages.size());
        bits->assign(pages.size(), {});
        // Preset to a value that the tests do not expect, so that a flag the plug-in leaves
        // unwritten shows up.
        flags->assign(pages.size(), 7);
        std::vector<void*> bitPointers, tables;
        // Sized before any address is taken: the pointers gathered below would dangle if these
        // vectors grew afterwards.
        std::vector<std::uint32_t> colourCounts(pages.size());
        std::vector<std::uint32_t*> countPointers;
        // 1024 bytes hold 256 colours of four bytes, the largest table a page can have here.
        std::vector<std::vector<std::uint8_t>> colourTables(pages.size(), std::vector<std::uint8_t>(1024));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            (*bits)[i].assign(pages[i].rows.size() + 4, 0);
            bitPointers.push_back((*bits)[i].data());
            tables.push_back(colourTables[i].data());
            countPointers.push_back(&colourCounts[i]);
        }
        return plugin_->DecodeAllPages(instance_, count, bitPointers.data(), tables.data(), countPointers.data(),
                                       nullptr, flags->data());
    }

    static FormatPlugin* plugin_;
    std::string data_;
    MemoryStream memory_;
    StreamFunctions functions_{};
    ProgressMeter meter_;
    FormatInterface instance_ = nullptr;
};
FormatPlugin* TestPlugin::plugin_ = nullptr;

}  // namespace

// The two pages differ in pixel format and size, which this format allows within one file.
TEST_F(TestPlugin, DecodesAllPagesOfAMixedFile) {
    const std::vector<TestPage> pages = {MakeTestPage(0, 9, 3, 10), MakeTestPage(3, 2, 2, 50)};
    const std::string file = TestFile("TPB1", pages);
    ASSERT_NE(nullptr, OpenMemory(kTpb1, file));
    std::vector<std::vector<std::uint8_t>> bits;
    std::vector<std::uint32_t> flags;
    ASSERT_EQ(0, DecodeAll(pages, &bits, &flags));
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(0, std::memcmp(pages[i].rows.data(), bits[i].data(), pages[i].rows.size())) << i;
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0}), flags);
    // Not every page asked for: refused, flags cleared.
    std::vector<TestPage> first(pages.begin(), pages.begin() + 1);
    // One page is asked for from a file of two. The flag comes back as 0 and not as the preset 7,
    // so it is written on failure too.
    EXPECT_EQ(FmtBadData, DecodeAll(first, &bits, &flags));
    EXPECT_EQ(0u, flags[0]);
}

TEST_F(TestPlugin, UniformFilesNeedPagesLikePageZero) {
    std::vector<TestPage> pages = {MakeTestPage(1, 4, 2, 1), MakeTestPage(1, 4, 2, 9)};
    // Only the second page carries flags, which shows that they are reported page by page.
    pages[1].fixFlags = 0x10;
    ASSERT_NE(nullptr, OpenMemory(kTpa1, TestFile("TPA1", pages)));
    std::vector<std::vector<std::uint8_t>> bits;
    std::vector<std::uint32_t> flags;
    ASSERT_EQ(0, DecodeAll(pages, &bits, &flags));
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0x10}), flags);
    // OpenMemory is about to overwrite the handle, so the instance has to go first.
    plugin_->DestroyInterface(instance_);
    // A width of 5 against page 0's 4. The file still opens; the difference is refused only when
    // the pages are decoded.
    pages[1] = MakeTestPage(1, 5, 2);
    ASSERT_NE(nullptr, OpenMemory(kTpa1, TestFile("TPA1", pages)));
    EXPECT_EQ(FmtBadData, DecodeAll(pages, &bits, &flags));
}

// A page that cannot be decoded still counts and keeps its place: of three pages, index 1 reports
// its odd format and fails to decode, while index 2 behind it works as usual. Index 3 is one past
// the end.
TEST_F(TestPlugin, PagedFormatDescribesEveryPageAndSkipsNone) {
    TestPage odd = MakeTestPage(7, 3, 3);  // an unknown pixel format, reported as it is
    const std::string file = TestFile("TPG1", {MakeTestPage(3, 3, 1), odd, MakeTestPage(0, 1, 1)});
    ASSERT_NE(nullptr, OpenMemory(kTpg1, file));
    EXPECT_EQ(3, plugin_->GetPagesCount(instance_));
    PageInfo info{};
    ASSERT_EQ(0, plugin_->GetPageInfo(instance_, 1, &info));
    EXPECT_EQ(7u, info.pixelFormat);
    ASSERT_EQ(0, plugin_->GetPageInfo(instance_, 2, &info));
    EXPECT_EQ(0u, info.pixelFormat);
    EXPECT_EQ(FmtBadPage, plugin_->GetPageInfo(instance_, 3, &info));
    std::uint32_t flags = 1, colours = 0;
    std::uint8_t pixels[8] = {};
    EXPECT_TRUE(IsPluginFailure(plugin_->DecodePage(instance_, 1, pixels, nullptr, &colours, nullptr, &flags)));
    EXPECT_EQ(0, plugin_->DecodePage(instance_, 2, pixels, nullptr, &colours, nullptr, &flags));
}

TEST_F(TestPlugin, TruncatedPagesFailToDecode) {
    std::string file = TestFile("TPG1", {MakeTestPage(1, 4, 4)});
    // Takes the last three bytes of the pixel data. The page's description stays readable, so only
    // the decoding fails.
    file.resize(file.size() - 3);
    ASSERT_NE(nullptr, OpenMemory(kTpg1, file));
    PageInfo info{};
    ASSERT_EQ(0, plugin_->GetPageInfo(instance_, 0, &info));
    std::uint8_t pixels[20];
    std::uint32_t flags = 0;
    EXPECT_EQ(FmtFailed, plugin_->DecodePage(instance_, 0, pixels, nullptr, nullptr, nullptr, &flags));
}

TEST_F(TestPlugin, DecodingStopsWhenTheHostSaysSo) {
    ASSERT_NE(nullptr, OpenMemory(kTpg1, TestFile("TPG1", {MakeTestPage(1, 4, 4)})));
    // Plants the refusal in the meter, which the plug-in reaches through functions_, so no host
    // callback is needed.
    meter_.lastResult = 0;  // the host answered 0 before
    std::uint8_t pixels[20];
    std::uint32_t flags = 0;
    EXPECT_EQ(FmtFailed, plugin_->DecodePage(instance_, 0, pixels, nullptr, nullptr, nullptr, &flags));
}

TEST_F(TestPlugin, ControlFormatMisbehavesOnRequest) {
    ASSERT_NE(nullptr, OpenMemory(kTctl, "TCTLP"));
    PageInfo info{};
    ASSERT_EQ(0, plugin_->GetPageInfo(instance_, 0, &info));
    EXPECT_EQ(7u, info.pixelFormat);
    plugin_->DestroyInterface(instance_);
    ASSERT_NE(nullptr, OpenMemory(kTctl, "TCTLI"));
    EXPECT_TRUE(IsPluginFailure(plugin_->GetPageInfo(instance_, 0, &info)));
    plugin_->DestroyInterface(instance_);
    ASSERT_NE(nullptr, OpenMemory(kTctl, "TCTLD"));
    std::uint8_t pixel[4];
    std::uint32_t flags = 0;
    EXPECT_EQ(FmtFailed, plugin_->DecodePage(instance_, 0, pixel, nullptr, nullptr, nullptr, &flags));
    plugin_->DestroyInterface(instance_);
    // The instance is gone already. The refused open below stores null again, so TearDown has
    // nothing left to destroy.
    instance_ = nullptr;
    EXPECT_EQ(nullptr, OpenMemory(kTctl, "TCTLC"));
}

namespace {

// Runs the same plug-in on a real file, for the calls that change one. The file is reopened
// between steps, so that what is checked is what reached the file and not what an instance
// remembers.
class TestPluginFile : public TestPlugin {
protected:
    void SetUp() override {
        TestPlugin::SetUp();
        name_ = std::string("tvx_testfmt_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tpg";
        // OpenFile keeps existing content, so pages left by an aborted run would be counted in.
        std::remove(name_.c_str());
        // The fields passed along with each written page. The compression value 3 is looked for
        // again when a page is read back.
        fields_.SetInteger(kTagBpp, 8);
        fields_.SetInteger(kTagComp, 3);
    }
    void TearDown() override {
        // The order matters: the instance still refers to the stream, and the stream has the file
        // open, so they go in the order instance, stream, file.
        TestPlugin::TearDown();
        instance_ = nullptr;
        file_.Close();
        std::remove(name_.c_str());
    }
    // Destroys the old instance before closing the stream under it, then opens both anew. The
    // tests use mode 0 for EncodePage and the save check, and mode 1 for reading, inserting,
    // moving and deleting pages.
    void OpenFile(std::int32_t mode) {
        if (instance_) plugin_->DestroyInterface(instance_);
        file_.Close();
        ASSERT_EQ(MappedFileStream::OpenResult::Opened,
                  file_.Open(name_.c_str(), MappedFileStream::Disposition::OpenAlways,
                             MappedFileStream::Access::ReadWrite));
        functions_ = file_.Functions(&meter_);
        instance_ = plugin_->CreateInterface(kTpg1, mode, &functions_);
        ASSERT_NE(nullptr, instance_);
    }
    // The first byte of each page's rows, in file order.
    std::string PageMarks() {
        // Leaves an instance open in mode 1, on which the tests go on to move and delete pages.
        OpenFile(1);
        std::string marks;
        const std::int32_t count = plugin_->GetPagesCount(instance_);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t pixels[8] = {};
            std::uint32_t flags = 0;
            // A page that fails to decode adds no mark, so the result comes out shorter than
            // expected.
            if (plugin_->DecodePage(instance_, i, pixels, nullptr, nullptr, nullptr, &flags) == 0)
                marks.push_back(static_cast<char>(pixels[0]));
        }
        return marks;
    }
    // Writes a page of one pixel whose value is the mark. Mode 0 starts the file here, 1 replaces
    // its content and 2 adds a page at the end.
    void Append(char mark, std::int32_t mode) {
        OpenFile(0);
        std::uint8_t pixels[4] = {static_cast<std::uint8_t>(mark), 0, 0, 0};
        std::uint8_t colours[1024] = {};
        ASSERT_EQ(0, plugin_->EncodePage(instance_, PluginView(fields_), 1, 1, pixels, colours, 256, mode));
    }

    std::string name_;
    MappedFileStream file_;
    TextFieldList fields_;
};

}  // namespace

// The save check turns the fields into a pixel format and a colour count. Four bits per pixel have
// no format of their own and come out as format 2 with 256 colours, the flags are taken from the
// TFIX field, and an empty field list is refused.
TEST_F(TestPluginFile, SaveCheckFollowsTheFields) {
    OpenFile(0);
    struct Case {
        std::uint32_t bpp, gray;
        std::int32_t format;
        std::uint32_t colours;
    } cases[] = {{1, 0, 0, 2}, {4, 0, 2, 256}, {8, 1, 1, 256}, {24, 0, 3, 0}};
    for (const Case& c : cases) {
        TextFieldList fields;
        fields.SetInteger(kTagBpp, c.bpp);
        fields.SetInteger(kTagGray, c.gray);
        fields.SetInteger(MakeTag('T', 'F', 'I', 'X'), 0x31);
        // Wrong on purpose, so that an output left unwritten fails the comparison.
        std::int32_t format = -1;
        std::uint32_t colours = 99, flags = 99;
        ASSERT_EQ(0, plugin_->VerifySaveFMT(instance_, PluginView(fields), &format, &colours, &flags)) << c.bpp;
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(c.colours, colours);
        EXPECT_EQ(0x31u, flags);
    }
    TextFieldList none;
    std::int32_t format = 0;
    std::uint32_t colours = 0, flags = 5;
    EXPECT_EQ(FmtBadData, plugin_->VerifySaveFMT(instance_, PluginView(none), &format, &colours, &flags));
    EXPECT_EQ(0u, flags);
}

TEST_F(TestPluginFile, EncodesAppendsInsertsDeletesAndMovesPages) {
    Append('a', 0);
    Append('b', 2);
    Append('c', 2);
    EXPECT_EQ("abc", PageMarks());
    Append('z', 1);  // mode 1 replaces the file
    EXPECT_EQ("z", PageMarks());
    Append('y', 2);
    OpenFile(1);
    std::uint8_t pixels[4] = {'m', 0, 0, 0};
    std::uint8_t colours[1024] = {};
    // Page 1 is the place the new page takes, so "zy" becomes "zmy". It is written with 2 colours,
    // unlike the 256 of Append, which identifies it again at the end.
    ASSERT_EQ(0, plugin_->InsertEncodePage(instance_, 1, PluginView(fields_), 1, 1, pixels, colours, 2));
    EXPECT_EQ(FmtBadPage, plugin_->InsertEncodePage(instance_, 5, PluginView(fields_), 1, 1, pixels, colours, 2));
    EXPECT_EQ("zmy", PageMarks());
    // The target is the index after the move: without z the file is "my", and z put at 2 gives
    // "myz".
    EXPECT_EQ(0, plugin_->MovePage(instance_, 0, 2));
    EXPECT_EQ("myz", PageMarks());
    // The answer is the number of pages left, not a status, so 2 means success here.
    EXPECT_EQ(2, plugin_->DeletePage(instance_, 1));
    EXPECT_EQ("mz", PageMarks());
    EXPECT_EQ(FmtBadPage, plugin_->DeletePage(instance_, 2));
    // Written pages carry the page's compression and no fixing flags.
    OpenFile(1);
    TextFieldList read;
    std::uint8_t decoded[4];
    std::uint32_t flags = 9, count = 0;
    ASSERT_EQ(0, plugin_->DecodePage(instance_, 0, decoded, colours, &count, PluginView(read), &flags));
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(2u, count);  // page 0 is now the inserted one, written with 2 colours
    ASSERT_NE(nullptr, read.Find(kTagComp));
    EXPECT_EQ(3u, read.Find(kTagComp)->value);
}
