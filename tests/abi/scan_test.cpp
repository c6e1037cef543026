// Acquisition through the scanning module, driven through the exports of a
// private copy of the library with the fake scanning module beside it (see
// tests/plugins/fake_twain): loading the module, the TWAIN and WIA call
// flows with the images they make, keep and remove, the remembered method of
// TVX_ScanImage, the teardown at unload, and the pictures the module
// delivers, in every packed DIB variant.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bmp_builder.h"
#include "host_callbacks.h"
#include "private_library.h"
#include "temp_folder.h"
#include "tvx.h"

namespace {

using Bytes = std::vector<uint8_t>;
using tvxtest::BmpRecipe;

#ifdef _WIN32
// The name under which the library looks for the scanning module in its own folder; Install copies
// a fake to this name, whatever the fake's own file is called.
const char* const kModuleFile = "tvx_twain.dll";
#else
const char* const kModuleFile = "tvx_twain.so";
#endif

// What lies beside the library: no module file, a working fake, or a fake that lacks one of the
// functions the library needs.
enum class Fake { None, Complete, Incomplete };

// The library's copy in a folder of its own and, beside it, the fake
// scanning module (or none), its script and its log.
class ScannerRig {
public:
    explicit ScannerRig(Fake fake = Fake::Complete) {
        // The module is put in place before the library is loaded, so the first scan call of a
        // test already finds it.
        Install(fake);
        library_ = std::make_unique<tvxtest::PrivateLibrary>(folder_.Folder());
    }

    bool Ready() const {
        // Tests assert this first because the wrappers below call the exports without checking
        // that they were found.
        return library_->Loaded() && TVX_OF(*library_, TVX_TWAINScanImage) && TVX_OF(*library_, TVX_WIAScanImage) &&
               TVX_OF(*library_, TVX_ScanImage);
    }

    // Puts the fake module beside the library under the module's name.
    void Install(Fake fake) {
        if (fake == Fake::None) return;
        std::error_code error;
        // Overwrites an existing module, and reports trouble through the error code instead of an
        // exception. The ASSERT after it requires this method to return void.
        std::filesystem::copy_file(fake == Fake::Complete ? TVX_FAKE_SCANNER : TVX_FAKE_SCANNER_INCOMPLETE,
                                   folder_.PathOf(kModuleFile), std::filesystem::copy_options::overwrite_existing,
                                   error);
        ASSERT_FALSE(error) << error.message();
    }

    // Replaces the script as a whole. Tests write a new one between two calls to change what the
    // module, which stays loaded, does next.
    void Script(const std::string& text) { folder_.Write("tvx_twain.script", text); }
    // A picture file beside the module, for "picture POS NAME" lines.
    void Picture(const std::string& name, const Bytes& bmp) { folder_.Write(name, bmp); }

    // The module's log so far, one call a line.
    std::vector<std::string> Log() const {
        // Reads the file anew at each call. A log that does not exist gives an empty list, which
        // is how a test sees that the module was not loaded.
        std::vector<std::string> lines;
        std::ifstream in(folder_.PathOf("tvx_twain.log"));
        for (std::string line; std::getline(in, line);) {
            // getline leaves the carriage return of a Windows line end on the line, and it would
            // spoil comparisons with whole lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // The lines of the log that start with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const {
        // The prefix counts at the start of a line only, so "Init " does not find the "WIA_Init "
        // lines and TWAIN and WIA calls can be counted apart.
        std::vector<std::string> found;
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    // This wrapper and the two after it pass their arguments on unchanged and return the raw
    // result: an image handle, 0 or an error.
    TVX_RESULT Twain(int32_t select, int32_t acquire, TVX_ProgressCallback callback = nullptr, int32_t user = 0) {
        return TVX_OF(*library_, TVX_TWAINScanImage)(select, acquire, callback, user);
    }
    TVX_RESULT Wia(int32_t select, int32_t acquire, TVX_ProgressCallback callback = nullptr, int32_t user = 0) {
        return TVX_OF(*library_, TVX_WIAScanImage)(select, acquire, callback, user);
    }
    TVX_RESULT Scan(int32_t select, int32_t acquire, TVX_ProgressCallback callback = nullptr, int32_t user = 0) {
        return TVX_OF(*library_, TVX_ScanImage)(select, acquire, callback, user);
    }

    // TVX_GetPagesCount: the count, or TVX_INVALID_ARGUMENT once an image
    // is gone.
    TVX_RESULT Pages(TVX_IMAGE image) const { return TVX_OF(*library_, TVX_GetPagesCount)(image); }
    // An image that exists but has no pages gives an empty list.
    std::vector<int32_t> Widths(TVX_IMAGE image) const {
        std::vector<int32_t> widths;
        for (int32_t page = 0; page < Pages(image); ++page)
            widths.push_back(TVX_OF(*library_, TVX_GetPageWidth)(image, page));
        return widths;
    }
    // The page's colours as 0xRRGGBB, top row first.
    std::vector<uint32_t> Colours(TVX_IMAGE image, int32_t page) const {
        const int32_t width = TVX_OF(*library_, TVX_GetPageWidth)(image, page);
        const int32_t height = TVX_OF(*library_, TVX_GetPageHeight)(image, page);
        std::vector<uint32_t> colours;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const auto c = static_cast<uint32_t>(TVX_OF(*library_, TVX_GetPixel)(image, page, x, y));
                // TVX_GetPixel has red in the low byte, so red and blue change places: 0x010203
                // becomes 0x030201, the form in which the expected colours are written.
                colours.push_back((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
            }
        return colours;
    }
    // The page's header as TVX_GetPageData gives it.
    std::vector<uint8_t> Header(TVX_IMAGE image, int32_t page) const {
        // Forty bytes hold a BITMAPINFOHEADER. Zeros beforehand mean that a failing call yields
        // zero fields and not leftovers; rows and the other outputs are not asked for.
        std::vector<uint8_t> header(40, 0);
        TVX_OF(*library_, TVX_GetPageData)(image, page, header.data(), nullptr, nullptr, 4);
        return header;
    }
    tvxtest::PrivateLibrary& Library() { return *library_; }
    std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

    // Unloads the library: the end of its images, sources and module.
    void Unload() { library_->Unload(); }

private:
    // Members are destroyed in reverse order, so the library goes before the folder that holds its
    // file. The folder also outlives Unload, which lets a test read the log written during the
    // unloading.
    tvxtest::TempFolder folder_;
    std::unique_ptr<tvxtest::PrivateLibrary> library_;
};

// The integer after "key=" in a log line; -1 when there is none.
long Field(const std::string& line, const std::string& key) {
    // Takes the first place where the key is followed by "=", so a key must not be the tail of an
    // earlier one on the line. stol stops at the first character that is no digit: "Close
    // source=1" gives 1 for "source".
    const std::size_t at = line.find(key + "=");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 1));
}

// A width x height 24-bit picture, its colours made from x, y and a tag.
Bytes RgbPicture(int32_t width, int32_t height, uint8_t tag = 0) {
    std::vector<Bytes> rows;
    for (int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (int32_t x = 0; x < width; ++x) {
            // Stored as blue, green, red. Blue changes with x and green with y, so shifted or
            // flipped pictures differ, and the tag shows in blue and red. Values above 255 wrap in
            // the cast.
            row.push_back(static_cast<uint8_t>(x * 20 + tag));
            row.push_back(static_cast<uint8_t>(y * 40));
            row.push_back(static_cast<uint8_t>(200 - tag));
        }
        rows.push_back(row);
    }
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 24;
    recipe.pixels = tvxtest::StoreRows(rows);
    return tvxtest::BuildBmp(recipe);
}

// A script that delivers pictures of these widths (2 rows each) at the end.
std::string DeliverWidths(ScannerRig& rig, const std::vector<int32_t>& widths) {
    // The picture files are written at once, but the script is only returned, so that a test can
    // put lines such as "acquire fail" before it.
    std::string script;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const std::string name = "w" + std::to_string(i) + ".bmp";
        // The index serves as the tag, which keeps two pictures of equal width apart.
        rig.Picture(name, RgbPicture(widths[i], 2, static_cast<uint8_t>(i)));
        script += "picture -1 " + name + "\n";
    }
    return script;
}

// Also the answer to a WIA acquisition that fails with the module present, so this value alone
// does not prove that the module is missing.
constexpr TVX_RESULT kNoModule = TVX_SCANNER_UNAVAILABLE;
constexpr TVX_RESULT kFailed = TVX_SCAN_FAILED;

// ---- The module ---------------------------------------------------------

TEST(ScanModule, AbsentModuleIsUnavailableAndTvxScanImageThenGivesUpForGood) {
    ScannerRig rig(Fake::None);
    ASSERT_TRUE(rig.Ready());
    EXPECT_EQ(kNoModule, rig.Twain(0, 1));
    EXPECT_EQ(kNoModule, rig.Wia(0, 1));
    EXPECT_EQ(kFailed, rig.Scan(0, 1));

    // A module put in place later serves the direct calls, which look for it
    // each time, but TVX_ScanImage does not try again.
    rig.Install(Fake::Complete);
    rig.Script(DeliverWidths(rig, {3}));
    // Called before any direct call has loaded the new module, so the empty log shows that
    // TVX_ScanImage did not even look for it.
    EXPECT_EQ(kFailed, rig.Scan(0, 1));
    EXPECT_TRUE(rig.Log().empty()) << "TVX_ScanImage loaded the module after giving up";
    const TVX_RESULT image = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(std::vector<int32_t>{3}, rig.Widths(image));
    // Repeated after TWAIN has worked: a success of a direct call does not revive TVX_ScanImage.
    EXPECT_EQ(kFailed, rig.Scan(0, 1));
}

TEST(ScanModule, ModuleLackingOneFunctionCountsAsAbsentAndIsNeverCalled) {
    ScannerRig rig(Fake::Incomplete);
    ASSERT_TRUE(rig.Ready());
    EXPECT_EQ(kNoModule, rig.Twain(1, 1));
    EXPECT_EQ(kNoModule, rig.Wia(1, 1));
    EXPECT_EQ(kFailed, rig.Scan(1, 1));
    EXPECT_EQ(kFailed, rig.Scan(1, 1));
    // Each direct call loaded the module, found it incomplete and let it go;
    // TVX_ScanImage tried both methods once, then never again.
    const std::vector<std::string> expected = {"load", "unload", "load", "unload", "load",
                                               "unload", "load", "unload"};
    EXPECT_EQ(expected, rig.Log());
}

TEST(ScanModule, SourcesAreClosedAndTheModuleUnloadedWithTheLibrary) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Script(DeliverWidths(rig, {2}));
    ASSERT_FALSE(TVX_FAILED(rig.Twain(0, 1)));
    ASSERT_FALSE(TVX_FAILED(rig.Wia(0, 1)));
    // Both sources stay open after a successful acquisition; closing them is left to the unloading
    // of the library.
    EXPECT_TRUE(rig.Calls("Close").empty());
    rig.Unload();
    const std::vector<std::string> log = rig.Log();
    ASSERT_GE(log.size(), 3u);
    // Source numbers run on across both kinds, so TWAIN has 1 and WIA 2. At unload the TWAIN
    // source is closed first, then the WIA source, and the module goes last. The size check before
    // this keeps end() - 3 inside the log.
    const std::vector<std::string> tail(log.end() - 3, log.end());
    EXPECT_EQ((std::vector<std::string>{"Close source=1", "WIA_Close source=2", "unload"}), tail);
}

// ---- TWAIN ----------------------------------------------------------------

TEST(TwainScan, FirstAcquisitionFillsTheSourceImageLaterOnesNewImagesWithTheirCallsCallbacks) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Script(DeliverWidths(rig, {3, 5}));
    tvxtest::ProgressRecorder first, second;
    // Select 1 and acquire 7 are told apart in the log below, where both must arrive as they were
    // given.
    const TVX_RESULT a = rig.Twain(1, 7, &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&first));
    ASSERT_FALSE(TVX_FAILED(a));
    const TVX_RESULT b = rig.Twain(0, 1, &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&second));
    ASSERT_FALSE(TVX_FAILED(b));
    EXPECT_NE(a, b);

    const std::vector<std::string> inits = rig.Calls("Init ");
    ASSERT_EQ(1u, inits.size()) << "the source stays open";
    // The image is made before the source opens, and its handle goes to Init. The first
    // acquisition returns this very image instead of making another.
    EXPECT_EQ(a, Field(inits[0], "image")) << "the first acquisition fills the image made with the source";
    const std::vector<std::string> acquires = rig.Calls("Acquire ");
    ASSERT_EQ(2u, acquires.size());
    EXPECT_EQ(1, Field(acquires[0], "select"));
    EXPECT_EQ(7, Field(acquires[0], "acquire"));
    EXPECT_EQ(0, Field(acquires[1], "select"));
    EXPECT_EQ(b, Field(acquires[1], "image")) << "the target record names the new image";
    // The second acquisition delivers the same pictures, so a list of four widths here would mean
    // that they were added to the first image.
    EXPECT_EQ((std::vector<int32_t>{3, 5}), rig.Widths(a));
    EXPECT_EQ((std::vector<int32_t>{3, 5}), rig.Widths(b));

    // Each image reports to the callback of the call that returned it.
    ASSERT_EQ(0, TVX_OF(rig.Library(), TVX_Flip)(b, 0, 0));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(1u, second.Count(3));
    ASSERT_EQ(0, TVX_OF(rig.Library(), TVX_Flip)(a, 0, 0));
    EXPECT_EQ(1u, first.Count(3));
}

TEST(TwainScan, FailedAcquisitionClosesTheSourceAndRemovesOnlyTheImageMadeForIt) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::string pictures = DeliverWidths(rig, {4});
    rig.Script(pictures);
    const TVX_RESULT kept = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(kept));

    // The failure line stands before the pictures, and the source opened by the first call is
    // still in use.
    rig.Script("acquire fail\n" + pictures);
    EXPECT_EQ(kFailed, rig.Twain(0, 1));
    const std::vector<std::string> acquires = rig.Calls("Acquire ");
    ASSERT_EQ(2u, acquires.size());
    // The failed call returns no handle, so the number of the image made for it has to come from
    // the log.
    const long made = Field(acquires[1], "image");
    EXPECT_NE(kept, made);
    EXPECT_EQ(TVX_INVALID_ARGUMENT, rig.Pages(static_cast<TVX_IMAGE>(made))) << "the image made for it is gone";
    EXPECT_EQ(1, rig.Pages(kept)) << "the host's image stays";
    EXPECT_EQ(1u, rig.Calls("Close source=1").size());

    // The next call opens a new source, whose own image takes the pictures.
    rig.Script(pictures);
    // Closing source 1 makes this call open source 2. As with the very first call, the image
    // passed to Init is the one returned.
    const TVX_RESULT again = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(again));
    const std::vector<std::string> inits = rig.Calls("Init ");
    ASSERT_EQ(2u, inits.size());
    EXPECT_EQ(2, Field(inits[1], "source"));
    EXPECT_EQ(again, Field(inits[1], "image"));
    EXPECT_EQ(1, rig.Pages(again));
}

// Runs the same steps for TWAIN and WIA, each with a rig of its own so that no source or log line
// carries over.
TEST(ScanSources, SourceThatDoesNotOpenLeavesNoImageAndIsTriedAgain) {
    struct Case {
        const char* refusal;
        const char* init;
        std::function<TVX_RESULT(ScannerRig&)> call;
    };
    const Case cases[] = {
        {"twain-open fail", "Init ", [](ScannerRig& rig) { return rig.Twain(0, 1); }},
        {"wia-open fail", "WIA_Init ", [](ScannerRig& rig) { return rig.Wia(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ScannerRig rig;
        ASSERT_TRUE(rig.Ready());
        const std::string pictures = DeliverWidths(rig, {6});
        rig.Script(std::string(c.refusal) + "\n" + pictures);
        EXPECT_EQ(kFailed, c.call(rig));
        const std::vector<std::string> refused = rig.Calls(c.init);
        ASSERT_EQ(1u, refused.size());
        // The fake logs source 0 for an opening it refuses. The image field still names the image
        // made beforehand, which must be gone by now.
        EXPECT_EQ(0, Field(refused[0], "source"));
        EXPECT_EQ(TVX_INVALID_ARGUMENT, rig.Pages(static_cast<TVX_IMAGE>(Field(refused[0], "image"))));

        rig.Script(pictures);
        const TVX_RESULT image = c.call(rig);
        ASSERT_FALSE(TVX_FAILED(image));
        const std::vector<std::string> opened = rig.Calls(c.init);
        // Two openings, as the refusal is not remembered: a direct call tries again, with a new
        // image.
        ASSERT_EQ(2u, opened.size());
        EXPECT_EQ(image, Field(opened[1], "image"));
        EXPECT_EQ(std::vector<int32_t>{6}, rig.Widths(image));
    }
}

// ---- WIA ------------------------------------------------------------------

TEST(WiaScan, SelectingWithoutAcquiringKeepsTheSourceImageForTheFirstAcquisition) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Script(DeliverWidths(rig, {2, 7}));
    tvxtest::ProgressRecorder selecting, acquiring;
    // With acquire 0 the call answers 0 and not a handle, so the host does not yet know of the
    // image made with the source.
    EXPECT_EQ(0, rig.Wia(1, 0, &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&selecting)));
    const std::vector<std::string> inits = rig.Calls("WIA_Init ");
    ASSERT_EQ(1u, inits.size());
    // Read from the log, as the call did not return it, and compared later with the handle of the
    // first acquisition.
    const long sourceImage = Field(inits[0], "image");
    EXPECT_EQ((std::vector<std::string>{"WIA_SelectSource source=1 arg=0"}), rig.Calls("WIA_SelectSource"));
    EXPECT_TRUE(rig.Calls("WIA_Start").empty());
    // A count of 0 shows that the image exists and is empty; a removed one would give
    // TVX_INVALID_ARGUMENT.
    EXPECT_EQ(0, rig.Pages(static_cast<TVX_IMAGE>(sourceImage)));

    // Only selectSource 1 selects.
    EXPECT_EQ(0, rig.Wia(2, 0));
    EXPECT_EQ(1u, rig.Calls("WIA_SelectSource").size());

    const TVX_RESULT first = rig.Wia(0, 1, &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&acquiring));
    // The waiting image is handed out now, although two calls that acquired nothing lie between
    // its making and its use.
    EXPECT_EQ(sourceImage, first);
    EXPECT_EQ((std::vector<int32_t>{2, 7}), rig.Widths(first));
    // The image reports to the callback of the call that returned it.
    ASSERT_EQ(0, TVX_OF(rig.Library(), TVX_Flip)(first, 1, 1));
    EXPECT_TRUE(selecting.calls.empty());
    EXPECT_EQ(1u, acquiring.Count(3));
    // The source image has been given away, so this acquisition needs a new image, while the
    // source itself stays the same.
    const TVX_RESULT second = rig.Wia(1, 1);
    ASSERT_FALSE(TVX_FAILED(second));
    EXPECT_NE(first, second);
    EXPECT_EQ((std::vector<int32_t>{2, 7}), rig.Widths(first));
    EXPECT_EQ((std::vector<int32_t>{2, 7}), rig.Widths(second));
    EXPECT_EQ(1u, rig.Calls("WIA_Init ").size());
}

TEST(WiaScan, FailedSelectionClosesTheSourceAndKeepsTheImageAnAcquisitionReturned) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::string pictures = DeliverWidths(rig, {5});
    rig.Script(pictures);
    // Returns the source's own image, which from here on belongs to the host and has to survive
    // the closing of the source.
    const TVX_RESULT host = rig.Wia(0, 1);
    ASSERT_FALSE(TVX_FAILED(host));

    rig.Script("select fail\n" + pictures);
    EXPECT_EQ(kFailed, rig.Wia(1, 1));
    EXPECT_EQ(1u, rig.Calls("WIA_Close source=1").size());
    // The single start is that of the first call.
    EXPECT_EQ(1u, rig.Calls("WIA_Start").size()) << "no acquisition after a failed selection";
    EXPECT_EQ(std::vector<int32_t>{5}, rig.Widths(host)) << "the host's image survives";

    // A new source opens with an image of its own that takes its first
    // acquisition.
    rig.Script(pictures);
    // With source 1 closed, this call opens another one and makes an image for it, and the host's
    // earlier image stays as it was.
    const TVX_RESULT next = rig.Wia(1, 1);
    ASSERT_FALSE(TVX_FAILED(next));
    const std::vector<std::string> inits = rig.Calls("WIA_Init ");
    ASSERT_EQ(2u, inits.size());
    EXPECT_EQ(next, Field(inits[1], "image"));
    EXPECT_EQ(std::vector<int32_t>{5}, rig.Widths(next));
    EXPECT_EQ(std::vector<int32_t>{5}, rig.Widths(host));
}

TEST(WiaScan, FailedSelectionRemovesTheSourceImageNobodyWasGiven) {
    // Opened and selected by the failing call, or opened by an earlier call
    // that only selected.
    for (const bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore ? "opened by an earlier call" : "opened by the failing call");
        ScannerRig rig;
        ASSERT_TRUE(rig.Ready());
        // The earlier call selects successfully and leaves an open source with an image that was
        // not returned to anyone.
        if (openedBefore) {
            ASSERT_EQ(0, rig.Wia(1, 0));
        }
        rig.Script("select fail\n");
        // The second case asks for no acquisition, so the removal is shown to depend on the failed
        // selection and not on a wish to acquire.
        EXPECT_EQ(kFailed, rig.Wia(1, openedBefore ? 0 : 1));
        const std::vector<std::string> inits = rig.Calls("WIA_Init ");
        // One opening in both cases: the failing call uses the source that the earlier call left
        // open.
        ASSERT_EQ(1u, inits.size());
        EXPECT_EQ(TVX_INVALID_ARGUMENT, rig.Pages(static_cast<TVX_IMAGE>(Field(inits[0], "image"))));
        EXPECT_EQ(1u, rig.Calls("WIA_Close source=1").size());
    }
}

TEST(WiaScan, FailedAcquisitionRemovesItsImageAndKeepsTheSourceOpen) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::string pictures = DeliverWidths(rig, {3});
    rig.Script("start fail\n" + pictures);
    // Differs from TWAIN, where a failed acquisition answers TVX_SCAN_FAILED and closes the
    // source.
    EXPECT_EQ(kNoModule, rig.Wia(0, 1)) << "a failed WIA acquisition answers 0xFFFF000F";
    const std::vector<std::string> inits = rig.Calls("WIA_Init ");
    ASSERT_EQ(1u, inits.size());
    EXPECT_EQ(TVX_INVALID_ARGUMENT, rig.Pages(static_cast<TVX_IMAGE>(Field(inits[0], "image"))));
    EXPECT_TRUE(rig.Calls("WIA_Close").empty());

    rig.Script(pictures);
    const TVX_RESULT image = rig.Wia(0, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    // The source was kept, so there is no second opening. Its first image was removed after the
    // failure, and the handle to compare with comes from the second WIA_Start line.
    EXPECT_EQ(1u, rig.Calls("WIA_Init ").size());
    const std::vector<std::string> starts = rig.Calls("WIA_Start");
    ASSERT_EQ(2u, starts.size());
    EXPECT_EQ(image, Field(starts[1], "image"));
    EXPECT_EQ(std::vector<int32_t>{3}, rig.Widths(image));
}

// ---- TVX_ScanImage ----------------------------------------------------------

TEST(ScanImage, UsesWiaWhenItWorksAndKeepsToIt) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::string pictures = DeliverWidths(rig, {4});
    rig.Script(pictures);
    // This success is what makes TVX_ScanImage settle on WIA for its later calls.
    const TVX_RESULT image = rig.Scan(1, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(std::vector<int32_t>{4}, rig.Widths(image));
    rig.Script("start fail\n" + pictures);
    EXPECT_EQ(kNoModule, rig.Scan(0, 1)) << "WIA's own failure, without trying TWAIN";
    // An Init line would mean that a TWAIN source had been opened as a fallback.
    EXPECT_TRUE(rig.Calls("Init ").empty());
    EXPECT_EQ(2u, rig.Calls("WIA_Start").size());
}

TEST(ScanImage, TurnsToTwainWhenNoWiaSourceOpensAndKeepsToIt) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    // The refusal stays in the script for both calls, so a second attempt at WIA would leave a
    // second WIA_Init line.
    rig.Script("wia-open fail\n" + DeliverWidths(rig, {6}));
    const TVX_RESULT first = rig.Scan(0, 1);
    ASSERT_FALSE(TVX_FAILED(first));
    const TVX_RESULT second = rig.Scan(0, 1);
    ASSERT_FALSE(TVX_FAILED(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(1u, rig.Calls("WIA_Init ").size()) << "WIA is not tried again";
    EXPECT_EQ(2u, rig.Calls("Acquire ").size());
    EXPECT_EQ(std::vector<int32_t>{6}, rig.Widths(second));
}

TEST(ScanImage, GivesUpForGoodWhenNeitherSourceOpens) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    rig.Script("wia-open fail\ntwain-open fail\n");
    EXPECT_EQ(kFailed, rig.Scan(0, 1));
    // From here both sources would open; the counts of 1 below show that neither is asked again.
    rig.Script(DeliverWidths(rig, {2}));
    EXPECT_EQ(kFailed, rig.Scan(0, 1));
    EXPECT_EQ(1u, rig.Calls("WIA_Init ").size());
    EXPECT_EQ(1u, rig.Calls("Init ").size());
}

TEST(ScanImage, CancelledAcquisitionsDecideNothing) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::string pictures = DeliverWidths(rig, {8});
    // Both sources open and then fail while acquiring. Unlike a source that does not open, this
    // leaves the method undecided, so the first call tries WIA and then TWAIN and answers
    // TVX_SCAN_FAILED.
    rig.Script("start fail\nacquire fail\n" + pictures);
    EXPECT_EQ(kFailed, rig.Scan(1, 1));
    EXPECT_EQ(1u, rig.Calls("WIA_Start").size());
    EXPECT_EQ(1u, rig.Calls("Acquire ").size());

    // Both are tried again, WIA first, which now works and is kept.
    rig.Script(pictures);
    const TVX_RESULT image = rig.Scan(1, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(2u, rig.Calls("WIA_Start").size());
    // Still the one from the first call: WIA succeeded this time, so TWAIN was not needed.
    EXPECT_EQ(1u, rig.Calls("Acquire ").size());
    EXPECT_EQ(std::vector<int32_t>{8}, rig.Widths(image));
}

// ---- Pictures ---------------------------------------------------------------

TEST(ScanPictures, PicturesOfOneAcquisitionGoInOrderAtTheirPositions) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    std::string script = DeliverWidths(rig, {1, 2});
    rig.Picture("front.bmp", RgbPicture(3, 2));
    rig.Picture("past.bmp", RgbPicture(4, 2));
    rig.Picture("last.bmp", RgbPicture(5, 2));
    // The pages grow from widths 1, 2 to 3, 1, 2 with the picture at 0. Position 9 lies beyond the
    // three pages and is refused, and -1 appends 5, which gives 3, 1, 2, 5.
    script += "picture 0 front.bmp\npicture 9 past.bmp\npicture -1 last.bmp\n";
    rig.Script(script);
    const TVX_RESULT image = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ((std::vector<int32_t>{3, 1, 2, 5}), rig.Widths(image));
    EXPECT_EQ(1u, rig.Calls("picture 9 result=FFFF0002").size()) << "a position past the end is refused";
    // Five pictures were offered and one refused. The loop below then checks that the refused one
    // is the sole line without a zero result.
    EXPECT_EQ(4u, rig.Calls("picture").size() - rig.Calls("picture 9 ").size());
    for (const std::string& call : rig.Calls("picture")) {
        const bool refused = call.rfind("picture 9 ", 0) == 0;
        EXPECT_EQ(!refused, call.find("result=00000000") != std::string::npos) << call;
    }
}

// ---- Packed DIB variants ----------------------------------------------------

// round(value x 255 / max), the widening of masked channels.
uint32_t Widen(uint32_t value, uint32_t max) { return (value * 255 + max / 2) / max; }

uint32_t PaletteColour(const Bytes& palette, uint32_t index) {
    // Table entries are blue, green, red and a fourth byte that is left out; the result has red on
    // top, like ScannerRig::Colours.
    return static_cast<uint32_t>(palette[4 * index + 2]) << 16 | palette[4 * index + 1] << 8 | palette[4 * index];
}

// A small value that varies with the pixel and the variant.
uint32_t Noise(int32_t x, int32_t y, uint32_t salt) {
    // Unsigned products wrap, so the values are the same on each run. The salt is mixed in so that
    // variants of equal size get different pictures.
    uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ salt * 83492791u;
    v ^= v >> 13;
    return v * 0x5bd1e995u;
}

// A DIB run-length stream of picture rows (top row first) in stored order:
// per row an absolute run of the first three pixels, then encoded runs of
// one or two pixels, an end of line, and the end of the bitmap at the end.
Bytes RunLengthStream(const std::vector<std::vector<uint32_t>>& rows, bool fourBits, bool topDown) {
    Bytes stream;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Bottom-up streams begin with the last picture row: with three rows, i = 0 takes row 2.
        const std::vector<uint32_t>& row = rows[topDown ? i : rows.size() - 1 - i];
        // A zero followed by 3 or more starts an absolute run; 0, 1 and 2 in that place are
        // escapes, so three is the shortest such run. Rows must therefore have at least three
        // pixels.
        stream.insert(stream.end(), {0, 3});
        if (fourBits) {
            // Three 4-bit pixels fill two bytes with the last half unused. Absolute runs must end
            // on an even byte count, so nothing is added here, while the three bytes of the 8-bit
            // form below need one zero.
            stream.push_back(static_cast<uint8_t>(row[0] << 4 | row[1]));
            stream.push_back(static_cast<uint8_t>(row[2] << 4));
        } else {
            stream.insert(stream.end(), {static_cast<uint8_t>(row[0]), static_cast<uint8_t>(row[1]),
                                         static_cast<uint8_t>(row[2]), 0});
        }
        for (std::size_t x = 3; x < row.size();) {
            if (fourBits && x + 1 < row.size()) {
                // A 4-bit encoded run alternates between the high and the low half of its byte, so
                // a run of 2 can hold two different pixels. In a row of 7 the pixels 3 to 6 make
                // two such runs.
                stream.insert(stream.end(), {2, static_cast<uint8_t>(row[x] << 4 | row[x + 1])});
                x += 2;
            } else {
                // A run of one pixel; in the 4-bit form its value has to be in the high half,
                // which is read first.
                stream.insert(stream.end(), {1, static_cast<uint8_t>(fourBits ? row[x] << 4 : row[x])});
                x += 1;
            }
        }
        // Left out after the last row, where the end-of-bitmap mark follows directly.
        if (i + 1 < rows.size()) stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

// One picture file together with what the page made from it must show, worked out from the recipe
// and not by reading the file back.
struct Variant {
    std::string name;
    Bytes bmp;
    std::vector<uint32_t> colours;  // top row first, 0xRRGGBB
    uint32_t coloursInUse;          // the page's, 0 for 24-bit pages
    uint32_t bitCount;              // in TVX_GetPageData's header
};

// The layout of a picture with a colour table; compression 0 is plain rows, and 1 and 2 are the
// 8-bit and 4-bit run-length forms.
struct IndexedShape {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t coloursUsed;  // the header's
    uint32_t headerSize;
    bool topDown;
};

Variant IndexedVariant(const IndexedShape& shape, uint32_t salt) {
    // Widths that do not fill their bytes or rows evenly: 11 one-bit pixels reach into a second
    // byte, and 7 four-bit pixels leave half a byte unused.
    const int32_t width = shape.bitCount == 1 ? 11 : 7, height = 3;
    // A count of 0 in the header stands for the full table: 2, 16 or 256 entries.
    const uint32_t entries = shape.coloursUsed ? shape.coloursUsed : 1u << shape.bitCount;
    const Bytes palette = tvxtest::TestPalette(static_cast<int>(entries));
    std::vector<std::vector<uint32_t>> indices(height, std::vector<uint32_t>(width));
    Variant v;
    v.name = shape.name;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The remainder keeps the index inside the table, also where a short table has fewer
            // entries than the bits could address.
            indices[y][x] = Noise(x, y, salt) % entries;
            v.colours.push_back(PaletteColour(palette, indices[y][x]));
        }
    BmpRecipe recipe;
    recipe.headerSize = shape.headerSize;
    recipe.width = width;
    // A negative height marks rows stored from the top, and the pixel data below must be laid out
    // in the same direction.
    recipe.height = shape.topDown ? -height : height;
    recipe.bitCount = shape.bitCount;
    recipe.compression = shape.compression;
    recipe.coloursUsed = shape.coloursUsed;
    recipe.palette = palette;
    if (shape.compression != 0) {
        recipe.pixels = RunLengthStream(indices, shape.bitCount == 4, shape.topDown);
    } else {
        std::vector<Bytes> rows;
        for (const auto& row : indices) {
            // Rounds up to whole bytes: 11 one-bit pixels take (11 + 7) / 8 = 2 and 7 four-bit
            // pixels take (28 + 7) / 8 = 4.
            Bytes packed((width * shape.bitCount + 7) / 8, 0);
            for (int32_t x = 0; x < width; ++x) {
                const int32_t bit = x * shape.bitCount;
                // The first pixel goes into the highest bits. With 4 bits, x = 0 is shifted by 4
                // and x = 1 by 0; with 8 bits the shift is 0 throughout.
                packed[bit / 8] |= static_cast<uint8_t>(row[x] << (8 - shape.bitCount - bit % 8));
            }
            rows.push_back(packed);
        }
        recipe.pixels = tvxtest::StoreRows(rows, shape.topDown);
    }
    v.bmp = tvxtest::BuildBmp(recipe);
    // Run-length pictures state their stream's size.
    if (shape.compression != 0) tvxtest::PutU32(v.bmp, 14 + 20, static_cast<uint32_t>(recipe.pixels.size()));
    v.coloursInUse = entries;
    // The expected depth follows the number of colours and not the depth of the file: an 8-bit
    // picture with 9 or 12 colours must report 4, one with 20 colours 8. One-bit pictures stay at
    // 1.
    v.bitCount = shape.bitCount == 1 ? 1 : entries <= 16 ? 4 : 8;
    return v;
}

// The layout of a picture without indices. Empty masks mean the standard layout of the bit count,
// 5-5-5 for 16 bits and one byte per channel for 32.
struct DeepShape {
    const char* name;
    uint16_t bitCount;
    uint32_t compression;
    std::vector<uint32_t> masks;  // red, green, blue
    uint32_t headerSize;
    bool topDown;
    uint32_t coloursUsed;  // a table no pixel uses
};

// The pixel value of a colour in a deep layout and the colour it stands for.
Variant DeepVariant(const DeepShape& shape, uint32_t salt) {
    const int32_t width = 7, height = 3;
    Variant v;
    v.name = shape.name;
    std::vector<Bytes> rows;
    for (int32_t y = 0; y < height; ++y) {
        Bytes row;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t n = Noise(x, y, salt);
            if (shape.bitCount == 24) {
                // The low three bytes of the value go out as blue, green and red, so the same
                // value cut to 24 bits is already the expected 0xRRGGBB colour.
                row.insert(row.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                       static_cast<uint8_t>(n >> 16)});
                v.colours.push_back(n & 0xFFFFFF);
                continue;
            }
            // Masked layouts: each channel's value within its mask.
            const std::vector<uint32_t> masks =
                !shape.masks.empty() ? shape.masks
                : shape.bitCount == 16 ? std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F}
                                       : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
            uint32_t pixel = 0, colour = 0;
            for (int c = 0; c < 3; ++c) {
                uint32_t shift = 0;
                while (!((masks[c] >> shift) & 1)) ++shift;
                // Shifted down, the mask is the channel's largest value, such as 31 for 0x7C00.
                // This needs a mask of adjoining bits that is not zero; a zero mask would keep the
                // search for the lowest bit from ending.
                const uint32_t max = masks[c] >> shift;
                // Each channel takes its bits from another byte of the noise on, and the remainder
                // keeps them within the mask.
                const uint32_t value = (n >> (8 * c)) % (max + 1);
                pixel |= value << shift;
                // Red comes first in the masks and lands in bits 16 to 23. A 5-bit value of 16
                // widens to (16 x 255 + 15) / 31 = 132.
                colour |= Widen(value, max) << (16 - 8 * c);
            }
            // Bits under no mask carry no colour.
            if (shape.bitCount == 32) pixel |= ~(masks[0] | masks[1] | masks[2]) & 0xA5A5A5A5u;
            // Pixels are stored with the low byte first, two bytes for 16 bits and four for 32.
            for (int b = 0; b < shape.bitCount / 8; ++b) row.push_back(static_cast<uint8_t>(pixel >> (8 * b)));
            v.colours.push_back(colour);
        }
        rows.push_back(row);
    }
    BmpRecipe recipe;
    recipe.headerSize = shape.headerSize;
    recipe.width = width;
    recipe.height = shape.topDown ? -height : height;
    recipe.bitCount = shape.bitCount;
    recipe.compression = shape.compression;
    recipe.masks = shape.masks;
    recipe.coloursUsed = shape.coloursUsed;
    recipe.palette = tvxtest::TestPalette(static_cast<int>(shape.coloursUsed));
    recipe.pixels = tvxtest::StoreRows(rows, shape.topDown);
    v.bmp = tvxtest::BuildBmp(recipe);
    // Deep pictures are expected as 24-bit pages without colours in use, even when the file has a
    // table of 3 entries or 32 bits a pixel.
    v.coloursInUse = 0;
    v.bitCount = 24;
    return v;
}

std::vector<Variant> Variants() {
    // The shapes cross bit depth, row direction, header size and table length without covering
    // each combination; the name of a shape is what a failure prints.
    const IndexedShape indexed[] = {
        {"1 bit bottom-up", 1, 0, 0, 40, false},
        {"1 bit top-down", 1, 0, 2, 40, true},
        {"4 bits, colours used 0", 4, 0, 0, 40, false},
        {"4 bits, 5 colours", 4, 0, 5, 40, true},
        {"8 bits, colours used 0", 8, 0, 0, 40, false},
        {"8 bits top-down, 9 colours", 8, 0, 9, 40, true},
        {"8 bits, V4 header", 8, 0, 20, 108, false},
        {"4 bits, V5 header", 4, 0, 0, 124, true},
        {"run-length 8 bits bottom-up", 8, 1, 12, 40, false},
        {"run-length 8 bits top-down", 8, 1, 12, 40, true},
        {"run-length 4 bits bottom-up", 4, 2, 0, 40, false},
        {"run-length 4 bits, V5 header", 4, 2, 16, 124, false},
    };
    // The bit-field rows also move red to the low end and use channels of 10 bits, so masks have
    // to be followed and cannot be assumed.
    const DeepShape deep[] = {
        {"16 bits 5-5-5", 16, 0, {}, 40, false, 0},
        {"16 bits 5-6-5 bit fields", 16, 3, {0xF800, 0x07E0, 0x001F}, 40, false, 0},
        {"16 bits bit fields, V5 header", 16, 3, {0x001F, 0x03E0, 0x7C00}, 124, true, 0},
        {"24 bits bottom-up", 24, 0, {}, 40, false, 0},
        {"24 bits top-down", 24, 0, {}, 40, true, 0},
        {"24 bits with an unused colour table", 24, 0, {}, 40, false, 3},
        {"32 bits", 32, 0, {}, 40, false, 0},
        {"32 bits bit fields, red low", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 40, true, 0},
        {"32 bits 10-bit fields, V4 header", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, 108, false, 0},
    };
    std::vector<Variant> variants;
    uint32_t salt = 1;
    // The salt runs on through both lists, 1 to 12 here and 13 to 21 below, so pages that were
    // swapped would also differ in their pixels.
    for (const IndexedShape& shape : indexed) variants.push_back(IndexedVariant(shape, salt++));
    for (const DeepShape& shape : deep) variants.push_back(DeepVariant(shape, salt++));
    return variants;
}

TEST(ScanPictures, EveryPackedDibVariantGivesItsPixels) {
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    const std::vector<Variant> variants = Variants();
    std::string script;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const std::string name = "variant" + std::to_string(i) + ".bmp";
        rig.Picture(name, variants[i].bmp);
        // All pictures are appended in a single acquisition, which makes page i the page of
        // variant i.
        script += "picture -1 " + name + "\n";
    }
    rig.Script(script);
    const TVX_RESULT image = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    // An ASSERT, because one refused picture would shift all pages after it and the comparisons
    // below would be made against the wrong variants.
    ASSERT_EQ(static_cast<int32_t>(variants.size()), rig.Pages(image));
    for (std::size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(variants[i].name);
        const auto page = static_cast<int32_t>(i);
        EXPECT_EQ(variants[i].colours, rig.Colours(image, page));
        const std::vector<uint8_t> header = rig.Header(image, page);
        // Bytes 14 and 15 of the header are the bit count and the four bytes from 32 on the
        // colours in use, both with the low byte first.
        EXPECT_EQ(variants[i].bitCount, header[14] | header[15] << 8u);
        EXPECT_EQ(variants[i].coloursInUse, tvxtest::GetU32(header, 32));
        int32_t dpiX = 0, dpiY = 0;
        EXPECT_EQ(0, TVX_OF(rig.Library(), TVX_GetDPI)(image, page, &dpiX, &dpiY));
        // 2835 x 0.0254 is 72.009, which must come out as 72 in both directions.
        EXPECT_EQ(72, dpiX) << "2835 pixels per metre";
        EXPECT_EQ(72, dpiY);
    }
}

// The pictures of the BMP test suite's good set, each delivered as the
// packed DIB of the file, give what reading the file gives; pictures with a
// 12-byte header are refused.
TEST(ScanPictures, BmpSuitePicturesGiveWhatReadingTheFilesGives) {
    const std::filesystem::path suite = std::filesystem::path(TVX_SHARED_DIR) / "bmpsuite" / "g";
    std::error_code error;
    // The suite is optional data, so without its folder the test is skipped and does not fail.
    if (!std::filesystem::is_directory(suite, error)) GTEST_SKIP() << "no " << suite.string();
    ScannerRig rig;
    ASSERT_TRUE(rig.Ready());
    std::vector<std::string> names;
    std::string script;
    for (const auto& entry : std::filesystem::directory_iterator(suite, error)) {
        // The order in which a folder is listed is not fixed. The names are therefore kept in the
        // order of delivery, and results are matched to them by position.
        if (entry.path().extension() != ".bmp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Fourteen bytes of file header and forty of picture header; the fields read below end at
        // byte 50.
        if (file.size() < 54) continue;
        // The DIB packs its tables and rows together; in a file the rows
        // start where the file header says.
        const uint32_t headerSize = tvxtest::GetU32(file, 14);
        // Everything after the file header. Pictures with a 12-byte header are sent like this, as
        // their fields lie elsewhere and they are to be refused in any case.
        Bytes dib(file.begin() + 14, file.end());
        if (headerSize >= 40) {
            // File offsets are header offsets plus 14: the bit count is at 14 + 14, the
            // compression at 14 + 16 and the colours used at 14 + 32.
            const uint32_t bitCount = file[28] | file[29] << 8u;
            const uint32_t compression = tvxtest::GetU32(file, 30);
            uint32_t entries = tvxtest::GetU32(file, 46);
            if (entries == 0 && bitCount <= 8) entries = 1u << bitCount;
            // The 12 bytes of masks follow a 40-byte header only; larger headers hold them inside.
            // An 8-bit picture with a full table has 40 + 4 x 256 = 1064 bytes before its rows.
            const std::size_t tables = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0) + 4 * entries;
            const std::size_t rows = tvxtest::GetU32(file, 10);
            // Leaves out files whose tables would run into the rows or whose rows would start past
            // the end; the ranges copied below rely on both.
            if (14 + tables > rows || rows > file.size()) continue;
            dib.assign(file.begin() + 14, file.begin() + 14 + static_cast<std::ptrdiff_t>(tables));
            // Joining the two parts drops any gap between tables and rows, which a packed DIB has
            // no field to describe.
            dib.insert(dib.end(), file.begin() + static_cast<std::ptrdiff_t>(rows), file.end());
        }
        const std::string name = "suite" + std::to_string(names.size()) + ".dib";
        rig.Picture(name, dib);
        script += "picture -1 " + name + "\n";
        names.push_back(entry.path().string());
    }
    // Guards against passing with nearly nothing compared, should the folder be empty or most
    // files be passed over.
    ASSERT_GT(names.size(), 20u);
    rig.Script(script);
    const TVX_RESULT image = rig.Twain(0, 1);
    ASSERT_FALSE(TVX_FAILED(image));
    const std::vector<std::string> results = rig.Calls("picture ");
    // One log line for each picture, refused ones included, so results[i] belongs to names[i].
    ASSERT_EQ(names.size(), results.size());
    // Counts accepted pictures alone. A refused picture leaves no page, so the page number falls
    // behind i from there on.
    int32_t page = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The library's own file reader gives the reference, so the test shows that both ways
        // agree and not that the colours are right in themselves.
        const TVX_RESULT read = TVX_OF(rig.Library(), TVX_ReadImageFromFile)(names[i].c_str(), nullptr, 0);
        ASSERT_FALSE(TVX_FAILED(read));
        // A path containing "os2" marks the pictures with the 12-byte header; they must load as
        // files and yet be refused as scanned pictures.
        const bool core = names[i].find("os2") != std::string::npos;
        if (core) {
            EXPECT_NE(std::string::npos, results[i].find("result=FFFF0002"));
        } else {
            EXPECT_NE(std::string::npos, results[i].find("result=00000000"));
            EXPECT_EQ(rig.Colours(read, 0), rig.Colours(image, page));
            const std::vector<uint8_t> scanned = rig.Header(image, page), file = rig.Header(read, 0);
            EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.begin() + 16),
                      std::vector<uint8_t>(scanned.begin() + 4, scanned.begin() + 16))
                << "width, height, planes and bit count";
            EXPECT_EQ(tvxtest::GetU32(file, 32), tvxtest::GetU32(scanned, 32)) << "colours in use";
            ++page;
        }
        TVX_OF(rig.Library(), TVX_RemoveImage)(read);
    }
    // The image must hold no pages beyond the accepted pictures, which the comparisons in the loop
    // would not notice.
    EXPECT_EQ(page, rig.Pages(image));
}

}  // namespace
