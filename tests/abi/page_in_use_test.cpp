// Every operation that reads or changes pixels, on a page lent to the host
// with TVX_CreatePageDC: each one refuses it (TVX_PAGE_IN_USE, or the
// answer of a failure where it has no code) or skips it in a walk over the
// image, and the page keeps its pixels, its shape and its device context.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "format_pages.h"
#include "gdi_fixtures.h"
#include "temp_folder.h"
#include "tvx_loader.h"

namespace {

using tvxtest::TestPicture;

// What a call answers: a value, any success, or anything but TVX_PAGE_IN_USE.
struct Answer {
    enum { Value, AnySuccess, NotInUse } kind;
    TVX_RESULT value;
};
constexpr Answer Is(TVX_RESULT value) { return Answer{Answer::Value, value}; }
constexpr Answer kSuccess{Answer::AnySuccess, 0};
constexpr Answer kNotRefused{Answer::NotInUse, 0};
constexpr Answer kSkipped = Is(TVX_FAILED_GENERIC);  // every selected page was skipped
constexpr Answer kRefused = Is(TVX_PAGE_IN_USE);

bool Matches(const Answer& answer, TVX_RESULT result) {
    switch (answer.kind) {
    case Answer::AnySuccess: return !TVX_FAILED(result);
    case Answer::NotInUse: return result != TVX_PAGE_IN_USE;
    default: return result == answer.value;
    }
}
std::string Show(TVX_RESULT result) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// What can be seen of a page from outside: its size, palette size and
// colours (through TVX_Draw, which also draws a page in use).
struct PageState {
    int32_t width = 0, height = 0, palette = -1;
    std::vector<std::uint32_t> colours;
    bool operator==(const PageState& o) const {
        return width == o.width && height == o.height && palette == o.palette && colours == o.colours;
    }
};

PageState StateOf(TVX_IMAGE image, int32_t page) {
    PageState state;
    state.width = TVX(TVX_GetPageWidth)(image, page);
    state.height = TVX(TVX_GetPageHeight)(image, page);
    int32_t count = 256;
    std::vector<std::uint32_t> table(256);
    state.palette = TVX(TVX_GetPalette)(image, page, table.data(), &count) == 0 ? count : -1;
    if (state.width <= 0 || state.height <= 0) return state;
    tvxtest::Canvas canvas(state.width, state.height);
    TVX(TVX_Draw)(image, page, canvas.dc(), 0, 0, state.width, state.height, 0, 0);
    for (int y = 0; y < state.height; ++y)
        for (int x = 0; x < state.width; ++x) state.colours.push_back(canvas.Pixel(x, y));
    return state;
}

struct Operation {
    const char* name;
    std::function<TVX_RESULT(TVX_IMAGE image, int32_t page)> call;
    Answer inUse;     // on the page in use alone
    Answer all;       // over the page in use and a free one (not for one-page calls)
    Answer free;      // on the free page alone, which shows the call works
    bool changes;     // the call changes the free page
    int32_t format = TVX_RGB24;  // of the pictures the call is given
    bool onePage = false;        // a call on one page only: no walk over all
};

// `target` receives pages; `other` holds one picture, a source and a
// destination apart from the image under test.
std::vector<Operation> Operations(const tvxtest::TempFolder& folder, TVX_IMAGE target, TVX_IMAGE other) {
    const std::string file = folder.PathOf("written.bmp");
    static const int32_t blur[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<Operation> operations = {
        {"TVX_GetPixel", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_GetPixel)(i, p, 1, 1); }, Is(-1), {}, kSuccess,
         false, TVX_RGB24, true},
        {"TVX_SetPixel", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_SetPixel)(i, p, 1, 1, 0x0000FF); }, kRefused, {},
         Is(0), true, TVX_RGB24, true},
        {"TVX_GetPageData",
         [](TVX_IMAGE i, int32_t p) {
             std::uint8_t header[40];
             return TVX(TVX_GetPageData)(i, p, header, nullptr, nullptr, 4);
         },
         kRefused, {}, Is(0), false, TVX_RGB24, true},
        {"TVX_AppendPageToFile",
         [file](TVX_IMAGE i, int32_t p) {
             TVX(TVX_SetSaveFormat)(i, p, static_cast<int32_t>(TVX_FORMAT_BMP));
             return TVX(TVX_AppendPageToFile)(i, p, file.c_str(), 1);
         },
         kRefused, {}, Is(0), false, TVX_RGB24, true},
        // A BMP file holds one page: the free page reaches the format, which
        // answers in its own way.
        {"TVX_InsertPageToFile",
         [file](TVX_IMAGE i, int32_t p) {
             TVX(TVX_SetSaveFormat)(i, p, static_cast<int32_t>(TVX_FORMAT_BMP));
             return TVX(TVX_InsertPageToFile)(i, p, file.c_str(), 0);
         },
         kRefused, {}, kNotRefused, false, TVX_RGB24, true},
        {"TVX_CopyToClipboard", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_CopyToClipboard)(i, p, 0); }, kRefused, {},
         Is(0), false, TVX_RGB24, true},
        {"TVX_CreateHBITMAPFromPage",
         [](TVX_IMAGE i, int32_t p) {
             const TVX_RESULT bitmap = TVX(TVX_CreateHBITMAPFromPage)(i, p, nullptr);
             DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(bitmap))));
             return bitmap ? 1 : 0;
         },
         Is(0), {}, Is(1), false, TVX_RGB24, true},
        {"TVX_CountColors", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_CountColors)(i, p); }, kRefused, {},
         Is(60), false, TVX_RGB24, true},
        {"TVX_MeasureSkew",
         [](TVX_IMAGE i, int32_t p) {
             double degrees = 0;
             return TVX(TVX_MeasureSkew)(i, p, &degrees);
         },
         kRefused, {}, Is(0), false, TVX_RGB24, true},
        // A grey page in use counts as not grey.
        {"TVX_IsImageGrayscale", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_IsImageGrayscale)(i, p); }, Is(0), Is(0),
         Is(1), false, TVX_GRAY8},
        {"TVX_ReduceColors", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_ReduceColors)(i, p, 16, 0, 0); }, kSkipped,
         Is(0), Is(0), true},
        {"TVX_ToGrayscale", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_ToGrayscale)(i, p); }, kSkipped, Is(0), Is(0),
         true},
        // Answers 0 when it changed no page.
        {"TVX_MinimizeMemoryUsage", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_MinimizeMemoryUsage)(i, p); }, Is(0),
         Is(60), Is(60), true},
        {"TVX_SwapColors", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_SwapColors)(i, p, 2); }, kSkipped, Is(0), Is(0),
         true},
        {"TVX_Invert", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Invert)(i, p); }, kSkipped, Is(0), Is(0), true},
        {"TVX_ReplaceColor",
         [](TVX_IMAGE i, int32_t p) {
             const std::uint32_t c = TestPicture{TVX_RGB24, 1, 1}.Colour(0, 0);
             const std::uint32_t windows = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16);
             return TVX(TVX_ReplaceColor)(i, p, windows, 0x123456);
         },
         kSkipped, Is(0), Is(0), true},
        {"TVX_SplitColorChannels",
         [target](TVX_IMAGE i, int32_t p) { return TVX(TVX_SplitColorChannels)(i, p, target, 0, 0); }, kSkipped,
         Is(0), Is(0), false},
        {"TVX_Rotate", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Rotate)(i, p, 0); }, kSkipped, Is(0), Is(0), true},
        {"TVX_Flip", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Flip)(i, p, 1); }, kSkipped, Is(0), Is(0), true},
        {"TVX_Crop", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Crop)(i, p, 1, 1, 3, 3); }, kSkipped, Is(0), Is(0),
         true},
        {"TVX_Scale", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Scale)(i, p, 5, 3, 0); }, kSkipped, Is(0), Is(0),
         true},
        // Free rotation, shear and deskew answer 0 when they skipped every page.
        {"TVX_Shear", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Shear)(i, p, 10000, 0, 0xFFFFFF, 0); }, Is(0), Is(0),
         Is(0), true},
        {"TVX_FreeRotate", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_FreeRotate)(i, p, 15000, 0xFFFFFF, 1); }, Is(0),
         Is(0), Is(0), true},
        {"TVX_Filter_Deskew", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Deskew)(i, p, 0xFFFFFF); }, Is(0),
         Is(0), Is(0), false},
        {"TVX_CustomFilter", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_CustomFilter)(i, p, 3, blur, 9, 0); },
         kSkipped, Is(0), Is(0), true},
        {"TVX_StandardFilter", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_StandardFilter)(i, p, 0); }, kSkipped,
         Is(0), Is(0), true},
        {"TVX_Filter_DustScratch", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_DustScratch)(i, p, 1, 0); },
         kSkipped, Is(0), Is(0), true},
        {"TVX_Filter_Median", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Median)(i, p, 1); }, kSkipped, Is(0),
         Is(0), true},
        {"TVX_Filter_Despeckle", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Despeckle)(i, p); }, kSkipped,
         Is(0), Is(0), true},
        {"TVX_Filter_Mosaic", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Mosaic)(i, p, 3, 3, 1); }, kSkipped,
         Is(0), Is(0), true},
        // The tone adjustments count a skipped page as done.
        {"TVX_Filter_Brightness", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Brightness)(i, p, 40); }, Is(0),
         Is(0), Is(0), true},
        {"TVX_Filter_Contrast", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_Contrast)(i, p, 60, 60, 60); },
         Is(0), Is(0), Is(0), true},
        {"TVX_Filter_AutoContrast", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_AutoContrast)(i, p); }, Is(0),
         Is(0), Is(0), true},
        {"TVX_Filter_GammaCorrection",
         [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_GammaCorrection)(i, p, 2.0, 0.5, 1.5); }, Is(0), Is(0),
         Is(0), true},
        {"TVX_Filter_ColorBalance",
         [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Filter_ColorBalance)(i, p, 30, -30, 10); }, Is(0), Is(0), Is(0),
         true},
        {"TVX_Fill", [](TVX_IMAGE i, int32_t p) { return TVX(TVX_Fill)(i, p, 2, 1, 4, 3, 0x0000FF); }, kSkipped, Is(0),
         Is(0), true},
        // Placing and tiling refuse a page in use as the destination and as the source.
        {"TVX_Place (onto the page)",
         [other](TVX_IMAGE i, int32_t p) { return TVX(TVX_Place)(i, p, 1, 1, 4, 3, other, 0, 2, 2); }, kRefused, {},
         Is(0), true, TVX_RGB24, true},
        {"TVX_Place (from the page)",
         [other](TVX_IMAGE i, int32_t p) { return TVX(TVX_Place)(other, 0, 0, 0, 4, 3, i, p, 1, 1); }, kRefused, {},
         Is(0), false, TVX_RGB24, true},
        {"TVX_Tile (onto the page)", [other](TVX_IMAGE i, int32_t p) { return TVX(TVX_Tile)(i, p, 2, 2, other, 0); },
         kRefused, {}, Is(0), true, TVX_RGB24, true},
        {"TVX_Tile (from the page)", [other](TVX_IMAGE i, int32_t p) { return TVX(TVX_Tile)(other, 0, 1, 1, i, p); },
         kRefused, {}, Is(0), false, TVX_RGB24, true},
        // One page: as the destination, and as the source of the free page.
        {"TVX_ROP3Combine",
         [](TVX_IMAGE i, int32_t p) { return TVX(TVX_ROP3Combine)(i, p, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55); },
         kRefused, {}, Is(0), true, TVX_RGB24, true},
        {"TVX_ROP3Combine (source)",
         [](TVX_IMAGE i, int32_t p) { return TVX(TVX_ROP3Combine)(i, 1, 0, 0, -1, -1, i, p, 1, 1, 0, 0, 0, 0, 0, 0xCC); },
         kRefused, {}, Is(0), true, TVX_RGB24, true},
    };
    return operations;
}

// An image of two copies of a picture, the first one lent to the host.
class LentPage {
public:
    explicit LentPage(int32_t format) : image_(TVX(TVX_CreateEmptyImage)()) {
        const TestPicture picture{format, 10, 6};
        EXPECT_TRUE(tvxtest::AddPicture(image_, picture));
        EXPECT_TRUE(tvxtest::AddPicture(image_, picture));
        dc_ = TVX(TVX_CreatePageDC)(image_, 0, nullptr);
        EXPECT_NE(0, dc_);
    }
    ~LentPage() {
        EXPECT_EQ(0, TVX(TVX_ReleasePageDC)(image_, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                                                           static_cast<std::uint32_t>(dc_)))));
        TVX(TVX_RemoveImage)(image_);
    }
    LentPage(const LentPage&) = delete;
    LentPage& operator=(const LentPage&) = delete;
    TVX_IMAGE image() const { return image_; }
    // Still lent, with the same device context.
    bool StillLent() const { return TVX(TVX_CreatePageDC)(image_, 0, nullptr) == dc_; }

private:
    TVX_IMAGE image_;
    TVX_RESULT dc_ = 0;
};

TEST(PageInUse, EveryPixelOperationRefusesOrSkipsIt) {
    tvxtest::TempFolder folder;
    const TVX_IMAGE target = TVX(TVX_CreateEmptyImage)();
    const TVX_IMAGE other = TVX(TVX_CreateEmptyImage)();
    ASSERT_TRUE(tvxtest::AddPicture(other, TestPicture{TVX_PALETTE8, 9, 7}));
    std::size_t checked = 0;
    for (const Operation& op : Operations(folder, target, other)) {
        SCOPED_TRACE(op.name);
        std::vector<int32_t> selections = {0, 1};  // the page in use, the free page
        if (!op.onePage) selections.push_back(-1);
        for (int32_t selected : selections) {
            LentPage lent(op.format);
            const PageState lentBefore = StateOf(lent.image(), 0);
            const PageState freeBefore = StateOf(lent.image(), 1);
            ASSERT_EQ(60u, lentBefore.colours.size());
            const TVX_RESULT result = op.call(lent.image(), selected);
            const Answer& expected = selected == 0 ? op.inUse : selected == 1 ? op.free : op.all;
            EXPECT_TRUE(Matches(expected, result)) << "page " << selected << " answered " << Show(result);
            EXPECT_TRUE(lentBefore == StateOf(lent.image(), 0)) << "page " << selected << " changed the page in use";
            EXPECT_TRUE(lent.StillLent());
            const bool freeChanged = !(freeBefore == StateOf(lent.image(), 1));
            if (selected == 0) {
                EXPECT_FALSE(freeChanged) << "a call on the page in use changed the free page";
            } else if (op.changes) {
                EXPECT_TRUE(freeChanged) << "page " << selected << " left the free page as it was";
            }
        }
        ++checked;
    }
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(target));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(other));
    EXPECT_GE(checked, 40u);
}

}  // namespace
#endif
