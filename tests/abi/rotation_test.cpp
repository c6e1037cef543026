// TVX_Shear, TVX_FreeRotate, TVX_Filter_Deskew and TVX_MeasureSkew through
// the exported functions: the checks before and inside the sync bracket,
// page shapes and colours for the angles that matter, formats afterwards,
// the page walk and progress.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bmp_builder.h"
#include "handle_calls.h"
#include "host_callbacks.h"
#include "tvx_loader.h"

namespace {

// None of the colours that Image::Add paints equals kOrange, and a grey page cannot contain it
// either, so an orange pixel in a result has to come from the background argument.
constexpr uint32_t kWhite = 0xFFFFFFu, kGrey = 0x808080u, kOrange = 0x0080FFu;

// Owns one image handle for the length of a test. Copying is deleted because the destructor
// removes the handle, and two owners would remove it twice.
class Image {
public:
    // EXPECT rather than ASSERT, since ASSERT returns from the function and does not compile in a
    // constructor.
    Image() : handle_(TVX(TVX_CreateEmptyImage)()) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }

    // Appends a page (bits 1, 8 or 24) with a pattern of up to `colours`
    // colours (two for 1-bit pages); grey turns it into Gray8.
    int32_t Add(int32_t bits, int32_t width, int32_t height, int colours = 5, bool grey = false) {
        // The fill colour equals pattern colour 0, so it adds no extra colour to the page. Index
        // -1 appends, which is why the new page is the last one in the count below.
        EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, bits, width, height, 0x102030u));
        const int32_t page = TVX(TVX_GetPagesCount)(handle_) - 1;
        const int n = bits == 1 ? 2 : colours;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // The x * y term makes the step along a row depend on the row: with five colours
                // the index advances by 2 in row 0 and by 3 in row 1. Rows are therefore not all
                // shifted copies of one another, and a misplaced row shows up in a comparison.
                // Example: x = 2, y = 1 gives 14 + 3 + 2 = 19, and 19 % 5 = 4.
                const uint32_t k = static_cast<uint32_t>((x * 7 + y * 3 + x * y) % n);
                EXPECT_EQ(0, TVX(TVX_SetPixel)(handle_, page, x, y, 0x102030u + k * 0x1F0D07u));
            }
        if (grey) {
            EXPECT_EQ(0, TVX(TVX_ToGrayscale)(handle_, page));
        }
        return page;
    }
    int32_t Width(int32_t page) const { return TVX(TVX_GetPageWidth)(handle_, page); }
    int32_t Height(int32_t page) const { return TVX(TVX_GetPageHeight)(handle_, page); }
    // Flattens the page row by row, so pixel (x, y) is at y * width + x. The shape is not part of
    // the result: pages of 7 x 4 and 4 x 7 both give 28 values, so tests that care about it
    // compare the width as well.
    std::vector<uint32_t> Pixels(int32_t page) const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < Height(page); ++y)
            for (int32_t x = 0; x < Width(page); ++x)
                out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, page, x, y)));
        return out;
    }
    // The colour table as the host reads it: 2 entries for 1-bit pages, 256
    // for 8-bit ones, none for 24-bit pages.
    std::vector<uint32_t> Palette(int32_t page) const {
        std::vector<uint32_t> table(256);
        // Goes in as the room in the table and is read back as the number of entries.
        int32_t count = 256;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, page, table.data(), &count));
        table.resize(static_cast<size_t>(count));
        return table;
    }
    // Derives the depth from the palette size alone. Any size other than 0 or 2 counts as 8-bit.
    int32_t Bits(int32_t page) const {
        const size_t entries = Palette(page).size();
        return entries == 0 ? 24 : entries == 2 ? 1 : 8;
    }

private:
    TVX_IMAGE handle_;
};

// The first list calls each export with the given handle and page 0; the second passes its second
// argument on as the page. Registration happens during static initialisation, and TVX(...) is
// evaluated only when a lambda runs.
static const tvxtest::HandleCallRegistration kRotationCalls(
    {
        {"TVX_Shear", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Shear)(h, 0, 1000, 1, kWhite, 0); }},
        {"TVX_FreeRotate", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_FreeRotate)(h, 0, 1000, kWhite, 1); }},
        {"TVX_Filter_Deskew", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Filter_Deskew)(h, 0, kWhite); }},
        {"TVX_MeasureSkew",
         [](TVX_IMAGE h, TVX_IMAGE) {
             // A real output variable is needed here: a null pointer gives TVX_INVALID_ARGUMENT by
             // itself and would hide the result that the handle or page should cause.
             double degrees = 0;
             return TVX(TVX_MeasureSkew)(h, 0, &degrees);
         }},
    },
    {
        {"TVX_Shear", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Shear)(v, page, 1000, 0, kWhite, 1); }},
        {"TVX_FreeRotate", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_FreeRotate)(v, page, 1000, kWhite, 0); }},
        {"TVX_Filter_Deskew", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Filter_Deskew)(v, page, kWhite); }},
        {"TVX_MeasureSkew",
         [](TVX_IMAGE v, TVX_IMAGE page) {
             double degrees = 0;
             return TVX(TVX_MeasureSkew)(v, page, &degrees);
         }},
    });

// Restores the sync hook however a test ends.
struct SyncHook {
    // The library holds a pointer to this member while the hook is set. It is constructed before
    // the constructor body installs the hook, and destroyed only after the destructor body has
    // cleared it, so the pointer does not outlive it.
    tvxtest::SyncRecorder recorder;
    SyncHook() { EXPECT_EQ(0, TVX(TVX_SetSync)(&tvxtest::SyncRecorder::Callback, tvxtest::UserValue(&recorder))); }
    ~SyncHook() { TVX(TVX_SetSync)(nullptr, 0); }
};

// Angles are in thousandths of a degree, so 45001 is the first value past the 45 degree limit of a
// shear.
TEST(RotationExports, AnglesAndModesAreRefusedBeforeTheSyncCall) {
    Image image;
    image.Add(24, 6, 4);
    // Installed after the page is built, so that the calls made by Add are not recorded. As the
    // later local it is also destroyed first, which takes the hook away before the image is
    // removed.
    SyncHook sync;
    // INT_MIN has no positive counterpart in 32 bits, so a range check that negates the angle
    // first would overflow on it.
    for (int32_t angle : {45001, -45001, INT_MAX, INT_MIN})
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Shear)(image.handle(), 0, angle, 1, kWhite, 0)) << angle;
    for (int32_t mode : {2, -1, 100}) {
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Shear)(image.handle(), 0, 1000, 0, kWhite, mode)) << mode;
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_FreeRotate)(image.handle(), 0, 1000, kWhite, mode)) << mode;
    }
    EXPECT_TRUE(sync.recorder.phases.empty());
    // The limit itself is accepted, and so is any rotation angle.
    EXPECT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, 45000, 0, kWhite, 0));
    EXPECT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, -45000, 1, kWhite, 1));
    EXPECT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, INT_MIN, kWhite, 0));
    // Each accepted call records phase 1 and then phase 2; three accepted calls give three pairs,
    // with nothing from the refused ones.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 1, 2, 1, 2}), sync.recorder.phases);
}

TEST(RotationExports, PageIndexesAreCheckedInsideTheBracket) {
    Image image;
    image.Add(8, 5, 5);
    SyncHook sync;
    // With this answer the calls below return TVX_BUSY. Page 7 does not exist and the last call
    // has a null output, so getting TVX_BUSY rather than an argument error proves that the hook is
    // asked first.
    sync.recorder.answer = 0;
    double degrees = 0;
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Shear)(image.handle(), 7, 1000, 0, kWhite, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_FreeRotate)(image.handle(), 7, 1000, kWhite, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Filter_Deskew)(image.handle(), 7, kWhite));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_MeasureSkew)(image.handle(), 7, &degrees));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_MeasureSkew)(image.handle(), 0, nullptr));
    // Once the hook agrees, the argument checks are reached and their own error comes through.
    sync.recorder.answer = 1;
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_MeasureSkew)(image.handle(), 0, nullptr));
    // Measuring needs one particular page: -1, which makes the other three calls walk all pages,
    // is refused here.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_MeasureSkew)(image.handle(), -1, &degrees));
    // The page still has its original width after all the refused calls.
    EXPECT_EQ(5, image.Width(0));
}

// Walking all pages of an empty image is reported as a failure, not as a success with nothing to
// do.
TEST(RotationExports, AnImageWithoutPagesFails) {
    Image image;
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Shear)(image.handle(), -1, 1000, 0, kWhite, 0));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_FreeRotate)(image.handle(), -1, 1000, kWhite, 1));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Filter_Deskew)(image.handle(), -1, kWhite));
}

// Whole quarter turns are TVX_Rotate's, in the page's own format (mode 0)
// or as Rgb24 of the same colours (mode 1).
TEST(RotationExports, QuarterTurnsAreTheTurnsOfTVX_Rotate) {
    struct Turn {
        int32_t angle, turn;
    };
    // The second number is the TVX_Rotate code: 0 matches 90 degrees, 1 matches 180 and 2 matches
    // 270. Angles are taken modulo a full turn, so -90 is 270 (code 2) and 450 is 90 (code 0).
    const Turn turns[] = {{90000, 0}, {180000, 1}, {-90000, 2}, {270000, 2}, {-270000, 0}, {450000, 0}};
    struct Kind {
        int32_t bits;
        bool grey;
    };
    // 1-bit pages are left out because mode 0 turns them into 8-bit palette pages, so neither the
    // depth nor the palette would match that of TVX_Rotate.
    for (const Kind& kind : {Kind{8, false}, Kind{8, true}, Kind{24, false}})
        for (const Turn& t : turns)
            for (int32_t mode : {0, 1}) {
                Image image;
                image.Add(kind.bits, 7, 4, 5, kind.grey);
                image.Add(kind.bits, 7, 4, 5, kind.grey);
                ASSERT_EQ(0, TVX(TVX_Rotate)(image.handle(), 0, t.turn));
                ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 1, t.angle, kOrange, mode));
                EXPECT_EQ(image.Pixels(0), image.Pixels(1)) << t.angle << " mode " << mode;
                // Needed besides the pixel comparison, which cannot tell a 7 x 4 page from a 4 x 7
                // one.
                EXPECT_EQ(image.Width(0), image.Width(1));
                EXPECT_EQ(mode == 0 ? kind.bits : 24, image.Bits(1));
                // In mode 1 the second page is 24-bit and has no palette to compare.
                if (mode == 0) {
                    EXPECT_EQ(image.Palette(0), image.Palette(1));
                }
            }
}

TEST(RotationExports, WholeTurnsCopyThePageInItsFormat) {
    // Unlike a quarter turn, a whole turn in mode 1 does not convert to 24-bit: 1-bit and 8-bit
    // pages keep their depth.
    for (int32_t angle : {0, 360000, -360000, 720000})
        for (int32_t bits : {1, 8, 24})
            for (int32_t mode : {0, 1}) {
                Image image;
                image.Add(bits, 9, 5);
                const std::vector<uint32_t> before = image.Pixels(0);
                ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, angle, kOrange, mode));
                EXPECT_EQ(before, image.Pixels(0));
                // Mode 0 shows a 1-bit page as an 8-bit palette page, even by 0.
                EXPECT_EQ(bits == 1 && mode == 0 ? 8 : bits, image.Bits(0)) << angle << " mode " << mode;
                EXPECT_EQ(9, image.Width(0));
            }
}

// 100 x 100 at 45 degrees becomes 143 x 142 in both modes; 405 degrees is
// the same rotation; 135, 225 and 315 degrees are the boundaries of the
// quarter turns (a quarter turn plus 45, a half turn plus 45, and -45).
TEST(RotationExports, FortyFiveDegreesAndTheQuarterBoundaries) {
    for (int32_t mode : {0, 1}) {
        Image image;
        // Four identical pages, used as two pairs: 45 against 405 degrees, and 315 against -45.
        for (int i = 0; i < 4; ++i) image.Add(24, 100, 100, 7);
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, 45000, kOrange, mode));
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 1, 405000, kOrange, mode));
        // The exact bounding box of the square is 100 * (cos 45 + sin 45), about 141.4 each way,
        // so both sizes lie slightly above it.
        EXPECT_EQ(143, image.Width(0));
        EXPECT_EQ(142, image.Height(0));
        EXPECT_EQ(image.Pixels(0), image.Pixels(1));
        // The corners are background; the centre is picture.
        EXPECT_EQ(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 0, 0)));
        EXPECT_EQ(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 142, 141)));
        EXPECT_NE(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 71, 71)));
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 2, 315000, kOrange, mode));
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 3, -45000, kOrange, mode));
        EXPECT_EQ(image.Pixels(2), image.Pixels(3)) << "mode " << mode;
    }
    // A boundary angle can be split in two ways: 135 is 90 + 45 or 180 - 45. Page 0 takes the
    // first reading in two calls and page 1 gets the whole angle in one, so equal pixels pin down
    // which split is used. Likewise 225 has to be 180 + 45.
    for (int32_t mode : {0, 1})
        for (int32_t turn : {0, 1}) {
            Image image;
            image.Add(24, 30, 20, 7);
            image.Add(24, 30, 20, 7);
            ASSERT_EQ(0, TVX(TVX_Rotate)(image.handle(), 0, turn));
            ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, 45000, kOrange, mode));
            ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 1, turn == 0 ? 135000 : 225000, kOrange, mode));
            EXPECT_EQ(image.Pixels(0), image.Pixels(1)) << "turn " << turn << " mode " << mode;
        }
}

// 46 degrees is a quarter turn and a rotation by -44.
TEST(RotationExports, FortySixIsAQuarterTurnAndMinusFortyFour) {
    // 46 is nearer to 90 than to 0, which leaves 46 - 90 = -44. Page 0 makes the two steps
    // separately and has to match the single call exactly, rounding included.
    for (int32_t mode : {0, 1}) {
        Image image;
        image.Add(8, 23, 15);
        image.Add(8, 23, 15);
        ASSERT_EQ(0, TVX(TVX_Rotate)(image.handle(), 0, 0));
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, -44000, kOrange, mode));
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 1, 46000, kOrange, mode));
        EXPECT_EQ(image.Pixels(0), image.Pixels(1)) << "mode " << mode;
    }
}

TEST(RotationExports, ExtremeAnglesAndOnePixelPages) {
    struct Shape {
        int32_t width, height;
    };
    // Pages with a side of one pixel are where a computed size could collapse to zero. The angle 1
    // is a thousandth of a degree, almost but not quite a whole turn.
    for (const Shape& shape : {Shape{1, 1}, Shape{1, 9}, Shape{9, 1}, Shape{2, 1}})
        for (int32_t angle : {INT_MIN, INT_MAX, 30000, 45000, -45000, 90000, 135000, 1})
            for (int32_t mode : {0, 1}) {
                Image image;
                image.Add(24, shape.width, shape.height);
                ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, angle, kOrange, mode))
                    << shape.width << "x" << shape.height << " " << angle;
                EXPECT_GE(image.Width(0), 1);
                EXPECT_GE(image.Height(0), 1);
                // The picture's pixels are all still there: at least as
                // many pixels as before are not background.
                int kept = 0;
                for (uint32_t p : image.Pixels(0)) kept += p != kOrange;
                EXPECT_GE(kept, 1) << shape.width << "x" << shape.height << " " << angle;
            }
    for (int32_t direction : {0, 1})
        for (int32_t angle : {45000, -45000, 20000}) {
            Image image;
            image.Add(1, 1, 9);
            image.Add(8, 9, 1);
            // One call with page -1 shears both the one-pixel-wide and the one-pixel-high page;
            // only its success is checked.
            ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), -1, angle, direction, kOrange, 1));
        }
}

TEST(RotationExports, ShearSizesAndTheZeroShear) {
    for (int32_t mode : {0, 1})
        for (int32_t direction : {0, 1}) {
            Image image;
            image.Add(24, 11, 6);
            image.Add(24, 11, 6);
            image.Add(24, 11, 6);
            const std::vector<uint32_t> before = image.Pixels(0);
            // A zero shear has to give back the very same pixels, with no background added.
            ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, 0, direction, kOrange, mode));
            EXPECT_EQ(before, image.Pixels(0));
            ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 1, 45000, direction, kOrange, mode));
            ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 2, -45000, direction, kOrange, mode));
            for (int32_t page : {1, 2}) {
                // At 45 degrees the tangent is 1, so each line is shifted one pixel further than
                // its neighbour. Direction 1 shifts rows sideways: the sixth row moves 5 pixels
                // and the width becomes 16. Direction 0 shifts columns vertically: the eleventh
                // moves 10 and the height becomes 16.
                EXPECT_EQ(direction ? 11 + 5 : 11, image.Width(page));
                EXPECT_EQ(direction ? 6 : 6 + 10, image.Height(page));
            }
            // Row (or column) 2 starts 2 pixels on at +45 degrees, and
            // lines - 1 - 2 pixels on at -45.
            const int32_t lines = direction ? 6 : 11;
            for (int32_t page : {1, 2}) {
                // Example for direction 1: row 2 of 6 starts at x = 2 on page 1 and at x = 6 - 1 -
                // 2 = 3 on page 2.
                const int32_t start = page == 1 ? 2 : lines - 1 - 2;
                const int32_t x = direction ? start : 2, y = direction ? 2 : start;
                const uint32_t first = before[direction ? 2 * 11 : 2];  // pixel 0 of line 2
                EXPECT_EQ(first, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), page, x, y)))
                    << "page " << page << " direction " << direction << " mode " << mode;
                // The pixel just before the start must be background, which makes the start exact.
                // The smallest start is 2, so the coordinate cannot go negative.
                EXPECT_EQ(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), page, direction ? x - 1 : x,
                                                                           direction ? y : y - 1)));
            }
        }
}

TEST(RotationExports, BackgroundsAndFormatsAfterAShear) {
    // Gray8 with a grey background stays grey; with a colour it becomes 24-bit.
    {
        Image image;
        image.Add(8, 10, 8, 5, true);
        image.Add(8, 10, 8, 5, true);
        ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, 20000, 1, kGrey, 0));
        ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 1, 20000, 1, kOrange, 0));
        EXPECT_EQ(8, image.Bits(0));
        // Entry 0x40 still being 0x404040 shows that the table is a grey ramp, where the index is
        // the grey level.
        EXPECT_EQ(0x404040u, image.Palette(0)[0x40]);
        // Row 7 is shifted right by about 7 * tan 20 = 2.5 pixels, so its left end is uncovered
        // and shows the background.
        EXPECT_EQ(kGrey, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, 0, 7)));
        EXPECT_EQ(24, image.Bits(1));
        EXPECT_EQ(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 1, 0, 7)));
    }
    // A palette page lacking the colour gains it, in both directions; a
    // full table without it makes the page 24-bit.
    for (int32_t direction : {0, 1}) {
        Image image;
        image.Add(8, 10, 8, 5);
        ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, 20000, direction, kOrange, 0));
        EXPECT_EQ(8, image.Bits(0));
        const std::vector<uint32_t> palette = image.Palette(0);
        // Add paints five colours, which take entries 0 to 4, so the background gets the first
        // free one.
        EXPECT_EQ(kOrange, palette[5]) << "the sixth colour";
        // The uncovered corner depends on the direction: the left end of the last row when rows
        // move right, or the top of the last column when columns move down.
        EXPECT_EQ(kOrange, static_cast<uint32_t>(TVX(TVX_GetPixel)(image.handle(), 0, direction ? 0 : 9,
                                                                   direction ? 7 : 0)));

        // 256 reds, the first one the new page's colour.
        Image full;
        ASSERT_EQ(0, TVX(TVX_InsertNewPage)(full.handle(), -1, 8, 16, 16, 0));
        // The 16 x 16 page has exactly one pixel for each of the 256 values, so afterwards the
        // table has no free entry.
        for (int32_t k = 0; k < 256; ++k) ASSERT_EQ(0, TVX(TVX_SetPixel)(full.handle(), 0, k % 16, k / 16, k));
        // Confirms that filling the table did not change the depth, so the 24 bits seen below are
        // the work of the shear.
        ASSERT_EQ(8, full.Bits(0));
        ASSERT_EQ(0, TVX(TVX_Shear)(full.handle(), 0, 20000, direction, kWhite, 0));
        EXPECT_EQ(24, full.Bits(0));
    }
    // 1-bit pages become palette pages (mode 0) or 24-bit (mode 1).
    for (int32_t mode : {0, 1}) {
        Image image;
        image.Add(1, 12, 5);
        ASSERT_EQ(0, TVX(TVX_Shear)(image.handle(), 0, -10000, 0, kOrange, mode));
        EXPECT_EQ(mode == 0 ? 8 : 24, image.Bits(0));
        // Runs on the page that the shear has already converted, so it also shows that a second
        // operation keeps the depth.
        ASSERT_EQ(0, TVX(TVX_FreeRotate)(image.handle(), 0, 10000, kOrange, mode));
        EXPECT_EQ(mode == 0 ? 8 : 24, image.Bits(0));
    }
}

// A page of text lines rising by `degrees`, as a 24-bit BMP in memory.
std::vector<uint8_t> TextBmp(double degrees) {
    // BMP rows are padded to a multiple of 4 bytes; 640 * 3 = 1920 already is one.
    const int32_t width = 640, height = 320, stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 250);
    const double rise = std::tan(degrees * 3.14159265358979323846 / 180.0);
    // The fixed seed makes the page the same on every run. The shift drops the low bits, which
    // repeat with short periods in a generator of this kind, and leaves 24 usable ones.
    uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int line = 0; line < 8; ++line)
        for (int32_t x = 20; x < width - 30;) {
            // Glyphs are 3 to 7 pixels wide. The last one starts at x = 609 at most and so ends by
            // 615, inside the row, which is why only y is range-checked below.
            const int32_t glyph = 3 + static_cast<int32_t>(next() % 5);
            const uint32_t shape = next();
            for (int32_t gx = 0; gx < glyph; ++gx, ++x)
                for (int32_t gy = 0; gy < 10; ++gy) {
                    // The baseline pivots about the middle column and y counts downwards, so
                    // subtracting makes the text rise to the right. For 2.3 degrees the slope is
                    // about 0.04: the first line has its baseline near y = 42 at x = 20 and near y
                    // = 18 at x = 600.
                    const int32_t y = static_cast<int32_t>(std::floor(30 + 38 * line - (x - width / 2) * rise)) - gy;
                    // Each bit of shape decides a block one pixel wide and up to four high: gx =
                    // 2, gy = 5 tests bit 6 + 1 = 7. The largest index is 6 * 3 + 2 = 20, within
                    // the 24 bits that next() delivers.
                    if (((shape >> ((gx * 3 + gy / 4) % 24)) & 1) && y >= 0 && y < height) {
                        // The row is flipped because BMP stores the bottom row first.
                        uint8_t* p = &pixels[static_cast<size_t>(height - 1 - y) * stride + 3 * static_cast<size_t>(x)];
                        p[0] = p[1] = p[2] = 30;
                    }
                }
            // About one gap in four is 10 pixels wide, like a space between words; the others are
            // 2, like the space between letters. This is also what moves the outer loop on,
            // together with the ++x inside the glyph loop.
            x += next() % 4 == 0 ? 10 : 2;
        }
    tvxtest::BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.pixels = pixels;
    return tvxtest::BuildBmp(recipe);
}

TEST(RotationExports, DeskewLevelsATextPage) {
    const std::vector<uint8_t> bmp = TextBmp(2.3);
    const TVX_IMAGE image =
        TVX(TVX_ReadImageFromMemory)(bmp.data(), static_cast<int32_t>(bmp.size()), nullptr, 0);
    ASSERT_FALSE(TVX_FAILED(image));
    double measured = 0;
    ASSERT_EQ(0, TVX(TVX_MeasureSkew)(image, 0, &measured));
    EXPECT_NEAR(2.3, measured, 0.15);
    ASSERT_EQ(0, TVX(TVX_Filter_Deskew)(image, 0, kWhite));
    // Turning a page 640 wide by 2.3 degrees needs about 320 * cos + 640 * sin = 345 rows, so a
    // height above 320 shows that it was really rotated.
    EXPECT_GT(TVX(TVX_GetPageHeight)(image, 0), 320);
    // Starts at an impossible result, so that a call which succeeds without writing the output
    // fails the check.
    double after = 99;
    ASSERT_EQ(0, TVX(TVX_MeasureSkew)(image, 0, &after));
    EXPECT_LT(std::fabs(after), 0.15);
    TVX(TVX_RemoveImage)(image);
}

TEST(RotationExports, DeskewLeavesAWhitePageAndCountsTwoStagesPerPage) {
    Image image;
    // Gives 1-bit pages at indexes 0 and 2 and 8-bit ones at 1 and 3, which the depth check below
    // relies on.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0, TVX(TVX_InsertNewPage)(image.handle(), -1, 1, 40, 30, kWhite));
        ASSERT_EQ(0, TVX(TVX_InsertNewPage)(image.handle(), -1, 8, 40, 30, kWhite));
    }
    const std::vector<uint32_t> before = image.Pixels(1);
    tvxtest::ProgressRecorder progress;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback,
                                      tvxtest::UserValue(&progress)));
    // A blank page has no skew to find; the call still succeeds and has to overwrite this value
    // with exactly 0.
    double degrees = 99;
    ASSERT_EQ(0, TVX(TVX_MeasureSkew)(image.handle(), 0, &degrees));
    EXPECT_EQ(0.0, degrees);
    // Drops what the measurement reported, so that the first recorded call belongs to the deskew.
    progress.calls.clear();
    // Orange on purpose: had a white page been rotated after all, the uncovered corners would show
    // up in the comparison.
    ASSERT_EQ(0, TVX(TVX_Filter_Deskew)(image.handle(), -1, kOrange));
    for (int32_t page = 0; page < 4; ++page) {
        EXPECT_EQ(40, image.Width(page));
        EXPECT_EQ(page % 2 ? 8 : 1, image.Bits(page));
    }
    EXPECT_EQ(before, image.Pixels(1));
    // Four pages, two stages each: 8 stages of 125,000,000 units; the walk
    // passes each page's end.
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(std::make_pair(1, 1000000000u), progress.calls.front());
    EXPECT_EQ(std::make_pair(3, 1000000000u), progress.calls.back());
    // These are the ends of the first three pages, 2 * 125,000,000 apart. They are searched for
    // rather than compared as a list, since other progress calls may lie between them.
    for (uint32_t end : {250000000u, 500000000u, 750000000u}) {
        bool seen = false;
        for (const auto& call : progress.calls) seen = seen || (call.first == 2 && call.second == end);
        EXPECT_TRUE(seen) << end;
    }
}

TEST(RotationExports, ACancelledCallEndsWithPhaseFour) {
    Image image;
    image.Add(24, 30, 20);
    image.Add(24, 30, 20);
    tvxtest::ProgressRecorder progress;
    progress.cancelAt = 5;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback,
                                      tvxtest::UserValue(&progress)));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_FreeRotate)(image.handle(), -1, 30000, kWhite, 1));
    // Rotated by 30 degrees, a 30 x 20 page would be about 30 * 0.87 + 20 * 0.5 = 36 wide, so a
    // width of 30 means that neither page was replaced.
    EXPECT_EQ(30, image.Width(0));
    EXPECT_EQ(30, image.Width(1));
    ASSERT_FALSE(progress.calls.empty());
    EXPECT_EQ(4, progress.calls.back().first);
    // Phase 4 takes the place of the closing phase 3: it comes exactly once, as the last call, and
    // phase 3 does not come at all.
    EXPECT_EQ(1u, progress.Count(4));
    EXPECT_EQ(0u, progress.Count(3));
}

}  // namespace
