// The plug-in kit: its stream calls against streams that misbehave, field
// access through the host's functions, instance tags, and the sample
// plug-in built on it (compiled with only the public headers) read and
// written through the library as a host would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../support/byte_stream.h"
#include "formats/plugins/format_plugin.h"
#include "formats/plugins/plugin_host_functions.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/text_field_list.h"
#include "tvx_plugin_kit.h"

namespace {

using namespace tvx;

// A stream whose read and write answer what the test sets, whatever they
// were asked; progress answers 0 from call `stopAt` on.
struct ScriptedStream {
    std::int32_t answer = 0;
    std::vector<std::int32_t> asked;
    int progressCalls = 0;
    int stopAt = -1;

    static ScriptedStream& Of(void* stream) { return *static_cast<ScriptedStream*>(stream); }
    static std::int32_t TVX_CALL Transfer(std::int32_t count, void* stream) {
        Of(stream).asked.push_back(count);
        return Of(stream).answer;
    }
    static std::int32_t TVX_CALL Read(void*, std::int32_t count, void* stream) { return Transfer(count, stream); }
    static std::int32_t TVX_CALL Write(const void*, std::int32_t count, void* stream) {
        return Transfer(count, stream);
    }
    static std::int32_t TVX_CALL Progress(std::int32_t, std::uint32_t, void* meter) {
        ScriptedStream& s = Of(meter);
        return s.stopAt >= 0 && s.progressCalls++ >= s.stopAt ? 0 : 1;
    }
    TVX_StreamFunctions Functions() {
        return TVX_StreamFunctions{this, &Read, &Write, nullptr, nullptr, nullptr, &Progress, this};
    }
};

TEST(PluginKitStream, AnswersAreTakenOnlyAsFarAsTheRequestGoes) {
    struct Case {
        std::int32_t answer, count, read;
    };
    for (const Case& c : {Case{9, 4, 4}, Case{-3, 4, 0}, Case{2, 4, 2}, Case{4, 0, 0}, Case{4, -1, 0}}) {
        ScriptedStream script;
        script.answer = c.answer;
        tvxkit::Stream stream(script.Functions());
        std::uint8_t buffer[8];
        EXPECT_EQ(c.read, stream.Read(buffer, c.count)) << c.answer << " for " << c.count;
        // Nothing is asked for an empty request.
        EXPECT_EQ(c.count > 0 ? 1u : 0u, script.asked.size());
    }
    // A short read ends ReadAll; a stream that takes nothing ends WriteAll.
    ScriptedStream script;
    script.answer = 3;
    tvxkit::Stream stream(script.Functions());
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(3u, stream.ReadAll(buffer, 16));
    EXPECT_FALSE(stream.ReadExactly(buffer, 16));
    script.answer = 0;
    EXPECT_EQ(0u, stream.WriteAll(buffer, 16));
    script.answer = 40;  // claims more than it was given
    EXPECT_EQ(16u, stream.WriteAll(buffer, 16));
}

TEST(PluginKitStream, MissingEntriesActAsAnEmptyStreamAndAHostThatNeverStops) {
    tvxkit::Stream none;
    std::uint8_t buffer[4];
    EXPECT_EQ(0, none.Read(buffer, 4));
    EXPECT_EQ(0, none.Available(4));
    EXPECT_EQ(0, none.Write(buffer, 4));
    EXPECT_EQ(0, none.Seek(10, tvxkit::kSeekStart));
    EXPECT_EQ(0, none.SetSize(10));
    EXPECT_TRUE(none.BeginSteps(3));
    // The host's answer 0 asks the plug-in to stop.
    ScriptedStream script;
    script.stopAt = 1;
    tvxkit::Stream stream(script.Functions());
    EXPECT_TRUE(stream.BeginSteps(2));
    EXPECT_FALSE(stream.StepDone(1));
}

TEST(PluginKitStream, TheLentStreamMovesAndReportsWhatItHolds) {
    tvxtest::ByteStream bytes(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    tvxkit::Stream stream(bytes.Functions());
    EXPECT_EQ(5, stream.Available(100));
    EXPECT_EQ(3, stream.Seek(3, tvxkit::kSeekStart));
    std::uint8_t two[2];
    ASSERT_TRUE(stream.ReadExactly(two, 2));
    EXPECT_EQ(4, two[0]);
    EXPECT_EQ(5, stream.Position());
    EXPECT_TRUE(stream.WriteExactly("ab", 2));
    EXPECT_EQ(7u, bytes.bytes.size());
    EXPECT_EQ(4, stream.SetSize(4));
}

// A list the way plug-ins are handed one by a host other than the library.
struct ForeignList {
    TVX_TextField records[4] = {{TVX_TAG_BPP, TVX_FIELD_INTEGER, 1, 0}, {TVX_TAG_COMP, TVX_FIELD_TEXT, 0, 0}};
    TVX_FieldList list{0, records, 4, 2, 4};
};

TEST(PluginKitProgress, StepsAreReportedInBandsAndNothingIsAskedAfterAStop) {
    using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;
    tvxtest::ByteStream bytes;
    tvxtest::ProgressLog log;
    tvxkit::Stream stream(bytes.Functions(&tvxtest::ProgressLog::Callback, &log));

    tvxkit::BandProgress rows(stream, 4);
    EXPECT_TRUE(rows.Start(10));
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(rows.Advance());
    EXPECT_TRUE(rows.Finish());
    EXPECT_EQ((Calls{{1, 10}, {2, 4}, {2, 8}, {2, 10}, {3, 10}}), log.calls);

    // Positions: never back, never past the total; the end once.
    log.calls.clear();
    tvxkit::BandProgress passes(stream, 10);
    EXPECT_TRUE(passes.Start(100));
    EXPECT_TRUE(passes.AdvanceTo(3));
    EXPECT_TRUE(passes.AdvanceTo(2));
    EXPECT_TRUE(passes.AdvanceTo(50));
    EXPECT_TRUE(passes.AdvanceTo(55));
    EXPECT_TRUE(passes.AdvanceTo(500));
    EXPECT_TRUE(passes.Finish());
    EXPECT_EQ((Calls{{1, 100}, {2, 50}, {2, 100}, {3, 100}}), log.calls);

    // A stop at the second report: every later call answers stop at once.
    log.calls.clear();
    log.stopAt = 2;
    tvxkit::BandProgress stopped(stream, 1);
    EXPECT_TRUE(stopped.Start(5));
    EXPECT_TRUE(stopped.Advance());
    EXPECT_FALSE(stopped.Advance());
    EXPECT_FALSE(stopped.Advance());
    EXPECT_FALSE(stopped.Finish());
    EXPECT_EQ((Calls{{1, 5}, {2, 1}, {2, 2}}), log.calls);
}

TEST(PluginKitFields, IntegersChangeInPlaceAndOtherRecordsKeepTheirValues) {
    ForeignList foreign;
    std::uint32_t value = 0;
    EXPECT_TRUE(tvxkit::FindIntegerField(&foreign.list, TVX_TAG_BPP, value));
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(tvxkit::FindIntegerField(&foreign.list, TVX_TAG_COMP, value));  // a text record
    EXPECT_EQ(nullptr, tvxkit::FindTextField(&foreign.list, TVX_TAG_COMP));      // with no text
    EXPECT_EQ(nullptr, tvxkit::FindField(nullptr, TVX_TAG_BPP));

    EXPECT_EQ(tvxkit::FieldUpdate::Set, tvxkit::UpdateIntegerField(&foreign.list, TVX_TAG_BPP, 24));
    EXPECT_EQ(24u, foreign.records[0].value);
    EXPECT_EQ(tvxkit::FieldUpdate::OtherType, tvxkit::UpdateIntegerField(&foreign.list, TVX_TAG_COMP, 5));
    EXPECT_EQ(TVX_FIELD_TEXT, foreign.records[1].type);
    EXPECT_EQ(tvxkit::FieldUpdate::Absent, tvxkit::UpdateIntegerField(&foreign.list, TVX_TAG_DPIX, 5));
    // The count of records is the host's: records past it are not looked at.
    foreign.list.count = 1;
    EXPECT_EQ(nullptr, tvxkit::FindField(&foreign.list, TVX_TAG_COMP));
}

TEST(PluginKitFields, NewFieldsGoThroughTheHostsFunctions) {
    tvxkit::Host& host = tvxkit::PluginHost();
    host.Keep(nullptr);
    ForeignList foreign;
    // Without the host's functions nothing can be added, and the list's
    // words are never written by the kit.
    EXPECT_EQ(TVX_FAILED_GENERIC, tvxkit::SetIntegerField(&foreign.list, TVX_TAG_DPIX, 300));
    EXPECT_EQ(0, tvxkit::SetIntegerField(&foreign.list, TVX_TAG_BPP, 8));  // present: in place
    EXPECT_EQ(2, foreign.list.count);
    EXPECT_EQ(8u, foreign.records[0].value);

    const TVX_HostFunctions tooShort = {4, &SetFieldValue};
    host.Keep(&tooShort);
    EXPECT_FALSE(host.CanSetFields());
    host.Keep(&PluginHostFunctions());
    ASSERT_TRUE(host.CanSetFields());
    TextFieldList fields;
    TVX_FieldList* view = PluginView(fields);
    EXPECT_EQ(0, tvxkit::SetIntegerField(view, TVX_TAG_DPIX, 300));
    EXPECT_EQ(0, tvxkit::SetTextField(view, TVX_TAG('T', 'X', '0', '0'), "caption"));
    ASSERT_EQ(2, fields.Count());
    EXPECT_EQ(300u, fields.Find(kTagDpiX)->value);
    EXPECT_STREQ("caption", tvxkit::FindTextField(view, TVX_TAG('T', 'X', '0', '0')));
    // The host refuses a list that is not one of its own.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, tvxkit::SetIntegerField(&foreign.list, TVX_TAG_DPIX, 300));
    host.Keep(nullptr);
}

struct KitInstance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x4B495431u;
    KitInstance() : tvxkit::TaggedInstance(kTag) {}
    ~KitInstance() = default;
    int payload = 7;
};

TEST(PluginKitInstances, OnlyLiveInstancesOfThePluginAreTakenForOne) {
    KitInstance instance;
    const TVX_FormatInterface handle = tvxkit::ToHandle(&instance);
    EXPECT_EQ(&instance, tvxkit::InstanceFrom<KitInstance>(handle, KitInstance::kTag));
    EXPECT_EQ(nullptr, tvxkit::InstanceFrom<KitInstance>(handle, KitInstance::kTag + 1));
    EXPECT_EQ(nullptr, tvxkit::InstanceFrom<KitInstance>(nullptr, KitInstance::kTag));
    std::vector<std::uint32_t> foreign(16, 0);
    EXPECT_EQ(nullptr, tvxkit::InstanceFrom<KitInstance>(foreign.data(), KitInstance::kTag));
    // A retired record no longer passes for an instance.
    instance.Retire();
    EXPECT_EQ(nullptr, tvxkit::InstanceFrom<KitInstance>(handle, KitInstance::kTag));
    EXPECT_EQ(7, instance.payload);
}

TEST(PluginKitLayout, RowsArePaddedToFourBytes) {
    EXPECT_EQ(4u, tvxkit::RowStride(TVX_MONO1, 1));
    EXPECT_EQ(8u, tvxkit::RowStride(TVX_MONO1, 33));
    EXPECT_EQ(8u, tvxkit::RowStride(TVX_GRAY8, 5));
    EXPECT_EQ(12u, tvxkit::RowStride(TVX_RGB24, 3));
    EXPECT_EQ(0u, tvxkit::RowStride(7, 10));
    EXPECT_EQ(196608ull * 65535, tvxkit::PageBytes(TVX_RGB24, 65535, 65535));  // 196605 padded, in 64 bits
    std::uint8_t bytes[4];
    tvxkit::StoreLe32(bytes, 0x11223344u);
    EXPECT_EQ(0x44, bytes[0]);
    EXPECT_EQ(0x11223344u, tvxkit::LoadLe32(bytes));
    EXPECT_EQ(0x3344u, tvxkit::LoadLe16(bytes));
}

// ---- The sample plug-in --------------------------------------------------

std::string SamplePluginFile() {
#ifdef _WIN32
    return "..\\plugins\\sample\\fmt_sample.dll";
#else
    return "../plugins/sample/fmt_sample.so";
#endif
}

// The sample plug-in loaded as the library loads plug-ins, and joined to the
// library's formats for the test.
class SamplePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        plugin_ = LoadPluginFile(SamplePluginFile().c_str());
        ASSERT_NE(nullptr, plugin_) << SamplePluginFile();
        ASSERT_EQ(kOk, Library().plugins.Append(plugin_));
    }
    void TearDown() override {
        if (!plugin_) return;
        PointerList& plugins = Library().plugins;
        plugins.RemoveAt(plugins.IndexOf(plugin_));
        UnloadPlugin(plugin_);
    }
    ImageHandle Read(const std::string& file) {
        return Library().ReadImageFromMemory(file.data(), static_cast<std::int32_t>(file.size()), nullptr, nullptr);
    }
    FormatPlugin* plugin_ = nullptr;
};

TEST_F(SamplePlugin, ServesOneFormatAndRefusesForeignHandles) {
    ASSERT_EQ(1, plugin_->formatCount);
    const FormatInfo& format = plugin_->Format(0);
    EXPECT_EQ(TVX_TAG('P', 'N', 'M', ' '), format.id);
    EXPECT_STREQ("*.pgm;*.ppm", format.extensions);
    EXPECT_EQ(TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE, format.flags);
    std::vector<std::uint32_t> foreign(16, 0);
    for (TVX_FormatInterface handle :
         {static_cast<TVX_FormatInterface>(nullptr), static_cast<TVX_FormatInterface>(foreign.data())}) {
        EXPECT_EQ(TVX_FMT_BAD_INTERFACE, plugin_->GetPagesCount(handle));
        EXPECT_EQ(TVX_FMT_BAD_INTERFACE, plugin_->DestroyInterface(handle));
    }
}

TEST_F(SamplePlugin, ColourAndGreyMapsReadThroughTheLibrary) {
    // Two pixels: red and blue, as the file stores them.
    const ImageHandle colour =
        Read(std::string("P6\n# two pixels\n2 1\n255\n", 24) + std::string("\xFF\x00\x00\x00\x00\xFF", 6));
    ASSERT_FALSE(IsFailure(colour));
    Page* page = GetPage(*HandleToImage(colour), 0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(kRgb24, page->format);
    // The host swapped the channels as the plug-in asked: blue, green, red.
    const std::uint8_t bgr[6] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(bgr, page->Row(0), 6));
    // The decoder's field arrived through the host's functions.
    ASSERT_NE(nullptr, page->fields.Find(kTagBpp));
    EXPECT_EQ(24u, page->fields.Find(kTagBpp)->value);
    EXPECT_EQ(kOk, Library().RemoveImage(colour));

    const ImageHandle grey = Read(std::string("P5 3 2 255\n") + "\x01\x02\x03\x04\x05\x06");
    ASSERT_FALSE(IsFailure(grey));
    page = GetPage(*HandleToImage(grey), 0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(kGray8, page->format);
    EXPECT_EQ(3, page->Width());
    EXPECT_EQ(6, page->Row(1)[2]);
    EXPECT_EQ(200, page->colours[200].green);
    EXPECT_EQ(kOk, Library().RemoveImage(grey));
}

TEST_F(SamplePlugin, DamagedHeadersAreNotTakenAndShortPixelDataIsNotDecoded) {
    // No format accepts these files.
    for (const std::string& file :
         {std::string("P6\n2 1\n65535\n"), std::string("P5\n0 1\n255\n"), std::string("P5\n2 1 255"),
          std::string("P5\n2 1x255\n"), std::string("P7\n2 1\n255\n")}) {
        EXPECT_EQ(FileError, Read(file)) << file;
    }
    // A page whose rows are cut short is left out of the image.
    const ImageHandle image = Read(std::string("P5\n2 2\n255\n") + "\x01\x02\x03");
    ASSERT_FALSE(IsFailure(image));
    EXPECT_EQ(0, HandleToImage(image)->PageCount());
    EXPECT_EQ(kOk, Library().RemoveImage(image));
}

TEST_F(SamplePlugin, WritesWhatTheSaveCheckAsked) {
    tvxtest::ByteStream bytes;
    TVX_StreamFunctions functions = bytes.Functions();
    TVX_FormatInterface instance = plugin_->CreateInterface(0, 0, &functions);
    ASSERT_NE(nullptr, instance);
    TextFieldList fields;
    ASSERT_EQ(kOk, fields.SetInteger(kTagBpp, 24));
    std::int32_t format = -1;
    std::uint32_t colours = 99, flags = 0;
    ASSERT_EQ(0, plugin_->VerifySaveFMT(instance, PluginView(fields), &format, &colours, &flags));
    EXPECT_EQ(kRgb24, format);
    EXPECT_EQ(0u, colours);
    EXPECT_EQ(2u, flags);  // red and blue exchanged before encoding
    // Rows at the host's stride (8 bytes for two pixels); the padding is not written.
    const std::uint8_t rows[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    ASSERT_EQ(0, plugin_->EncodePage(instance, PluginView(fields), 2, 2, rows, nullptr, 0, 0));
    EXPECT_EQ(0, plugin_->DestroyInterface(instance));
    const std::string expected = std::string("P6\n2 2\n255\n") + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C";
    EXPECT_EQ(expected, std::string(bytes.bytes.begin(), bytes.bytes.end()));
}

}  // namespace
