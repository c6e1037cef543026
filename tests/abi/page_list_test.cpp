// Creating, cloning and removing images; counting, copying, moving, removing
// and inserting pages. Pages are told apart by their widths.
#include <gtest/gtest.h>

#include <vector>

#include "tvx_loader.h"

namespace {

using Widths = std::vector<int32_t>;

// Builds the fixture: one 24-bit page of height 2 for each entry, with the entry as its width. The
// handle goes to the caller, who must remove the image. EXPECT rather than ASSERT is used because
// a fatal assertion cannot return from a function that has a result.
TVX_RESULT MakeImage(const Widths& widths) {
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    EXPECT_FALSE(TVX_FAILED(image));
    // Position -1 appends, so the pages end up in the order of the list.
    for (int32_t w : widths) EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 24, w, 2, 0x123456));
    return image;
}

// Turns the page list into a vector that one comparison can check for order, count and identity
// together. An image without pages gives an empty vector.
Widths WidthsOf(TVX_RESULT image) {
    Widths widths;
    const TVX_RESULT count = TVX(TVX_GetPagesCount)(image);
    for (int32_t i = 0; i < count; ++i) widths.push_back(TVX(TVX_GetPageWidth)(image, i));
    return widths;
}

TEST(Images, NewImageIsEmpty) {
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
    // With no pages, even index 0 is out of range.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPageWidth)(image, 0));
    TVX_RESULT clone = TVX(TVX_CloneImage)(image);
    ASSERT_FALSE(TVX_FAILED(clone));
    EXPECT_NE(clone, image);
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(clone));
    TVX(TVX_RemoveImage)(clone);
    TVX(TVX_RemoveImage)(image);
}

TEST(Images, CloneIsIndependentOfItsSource) {
    TVX_RESULT image = MakeImage({1, 2, 3});
    TVX_RESULT clone = TVX(TVX_CloneImage)(image);
    ASSERT_FALSE(TVX_FAILED(clone));
    EXPECT_EQ((Widths{1, 2, 3}), WidthsOf(clone));
    // Page 2 is the last page. MakeImage gave it height 2, so the clone carries more than the
    // widths.
    EXPECT_EQ(2, TVX(TVX_GetPageHeight)(clone, 2));
    // The source goes from 1, 2, 3 to 1, 3 and then to 9, 1, 3, so a page list shared with the
    // clone would show up in the next check.
    TVX(TVX_RemovePage)(image, 1);
    TVX(TVX_InsertNewPage)(image, 0, 1, 9, 9, 0);
    EXPECT_EQ((Widths{1, 2, 3}), WidthsOf(clone));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
    EXPECT_EQ((Widths{1, 2, 3}), WidthsOf(clone)) << "the clone outlives its source";
    TVX(TVX_RemoveImage)(clone);
}

// One move within the list 1, 2, 3. The target position is counted in the list as it stands before
// the page is taken out: moving 0 to 2 puts page 1 in front of page 3, giving 2, 1, 3. Position 3,
// the page count, and -1 both mean the end.
struct MoveCase {
    int32_t from, to;
    Widths expected;
};

TEST(Pages, MoveWithinOneImage) {
    const MoveCase cases[] = {
        {0, 2, {2, 1, 3}}, {2, 0, {3, 1, 2}}, {0, 3, {2, 3, 1}}, {0, -1, {2, 3, 1}},
        {1, 1, {1, 2, 3}}, {2, 1, {1, 3, 2}}, {1, 0, {2, 1, 3}},
    };
    for (const MoveCase& c : cases) {
        // A fresh image for each case keeps one move from shifting the indices of the next.
        TVX_RESULT image = MakeImage({1, 2, 3});
        EXPECT_EQ(0, TVX(TVX_MovePage)(image, c.from, image, c.to)) << c.from << " to " << c.to;
        EXPECT_EQ(c.expected, WidthsOf(image)) << c.from << " to " << c.to;
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(Pages, MoveRefusals) {
    TVX_RESULT image = MakeImage({1, 2, 3});
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_MovePage)(image, -1, image, 0)) << "all pages within one image";
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_MovePage)(image, 3, image, 0));
    // With three pages, 3 is still a valid target (the end) and 4 is the first that is not.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_MovePage)(image, 0, image, 4));
    EXPECT_EQ((Widths{1, 2, 3}), WidthsOf(image));
    TVX(TVX_RemoveImage)(image);
}

TEST(Pages, MoveBetweenImages) {
    TVX_RESULT source = MakeImage({1, 2, 3});
    TVX_RESULT target = MakeImage({7, 8});
    EXPECT_EQ(0, TVX(TVX_MovePage)(source, 1, target, 1));
    EXPECT_EQ((Widths{1, 3}), WidthsOf(source));
    EXPECT_EQ((Widths{7, 2, 8}), WidthsOf(target));
    // Source page -1 selects all pages, which is allowed here because the images differ. The
    // remaining 1, 3 go in front of 7 and keep their order.
    EXPECT_EQ(0, TVX(TVX_MovePage)(source, -1, target, 0));
    EXPECT_EQ((Widths{}), WidthsOf(source));
    EXPECT_EQ((Widths{1, 3, 7, 2, 8}), WidthsOf(target));
    // The first page of the target, width 1, returns to the emptied source, so appending to an
    // image without pages is covered too.
    EXPECT_EQ(0, TVX(TVX_MovePage)(target, 0, source, -1));
    EXPECT_EQ((Widths{1}), WidthsOf(source));
    TVX(TVX_RemoveImage)(source);
    EXPECT_EQ((Widths{3, 7, 2, 8}), WidthsOf(target)) << "moved pages belong to their new image";
    TVX(TVX_RemoveImage)(target);
}

// One copy within the list 1, 2, 3. Page -1 selects all pages, and the position counts in the list
// before copying: all pages at 1 gives 1, then the copies 1, 2, 3, then the old 2, 3.
struct CopyCase {
    int32_t page, position;
    Widths expected;
};

TEST(Pages, CopyWithinOneImageCopiesThePagesSelectedAtTheStart) {
    const CopyCase cases[] = {
        {-1, 0, {1, 2, 3, 1, 2, 3}}, {-1, -1, {1, 2, 3, 1, 2, 3}}, {-1, 1, {1, 1, 2, 3, 2, 3}},
        {2, 0, {3, 1, 2, 3}},        {0, 3, {1, 2, 3, 1}},          {1, 1, {1, 2, 2, 3}},
    };
    for (const CopyCase& c : cases) {
        TVX_RESULT image = MakeImage({1, 2, 3});
        EXPECT_EQ(0, TVX(TVX_CopyPage)(image, c.page, image, c.position)) << c.page << " at " << c.position;
        EXPECT_EQ(c.expected, WidthsOf(image)) << c.page << " at " << c.position;
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(Pages, CopyBetweenImagesKeepsOrderAndSource) {
    TVX_RESULT source = MakeImage({1, 2, 3});
    TVX_RESULT target = MakeImage({7});
    EXPECT_EQ(0, TVX(TVX_CopyPage)(source, -1, target, -1));
    EXPECT_EQ((Widths{7, 1, 2, 3}), WidthsOf(target));
    EXPECT_EQ(0, TVX(TVX_CopyPage)(source, 2, target, 0));
    EXPECT_EQ((Widths{3, 7, 1, 2, 3}), WidthsOf(target));
    EXPECT_EQ((Widths{1, 2, 3}), WidthsOf(source));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_CopyPage)(source, 3, target, 0));
    // The target has five pages by now, so 5 would be its end and 6 lies beyond it.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_CopyPage)(source, 0, target, 6));
    EXPECT_EQ(5, TVX(TVX_GetPagesCount)(target));
    TVX(TVX_RemoveImage)(source);
    TVX(TVX_RemoveImage)(target);
}

TEST(Pages, Remove) {
    TVX_RESULT image = MakeImage({1, 2, 3});
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_RemovePage)(image, 3));
    EXPECT_EQ(0, TVX(TVX_RemovePage)(image, 1));
    EXPECT_EQ((Widths{1, 3}), WidthsOf(image));
    // Index -1 empties the list in one call.
    EXPECT_EQ(0, TVX(TVX_RemovePage)(image, -1));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(0, TVX(TVX_RemovePage)(image, -5)) << "all pages of an empty image";
    TVX(TVX_RemoveImage)(image);
}

TEST(Pages, InsertNewPage) {
    TVX_RESULT image = MakeImage({1, 2});
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 8, 5, 4, 0));
    // Three pages exist after the first insertion, so position 4 is past the end.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_InsertNewPage)(image, 4, 8, 5, 4, 0));
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, 0, 0, 6, 4, 0));
    // Position 2 counts in the list 6, 1, 2, 5, so the new page lands between 1 and 2.
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, 2, 32, 9, 1, 0));
    EXPECT_EQ((Widths{6, 1, 9, 2, 5}), WidthsOf(image));
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 24, 3, 0, 0)) << "height 0 is a page without rows";
    EXPECT_EQ(0, TVX(TVX_GetPageHeight)(image, 5));

    struct Bad {
        int32_t bits, width, height;
        TVX_RESULT code;
    };
    // Width 0 is a generic failure, while negative or oversized dimensions report lack of memory.
    // For example, 65536 x 65536 at 8 bits needs 2^32 bytes, one more than 32 bits can count.
    const Bad bad[] = {
        {24, 0, 5, TVX_FAILED_GENERIC},       {1, 0, 5, TVX_FAILED_GENERIC},
        {24, -3, 5, TVX_OUT_OF_MEMORY},       {24, 5, -3, TVX_OUT_OF_MEMORY},
        {24, 0x7FFFFFFF, 2, TVX_OUT_OF_MEMORY}, {8, 65536, 65536, TVX_OUT_OF_MEMORY},
        {1, 0x7FFFFFFF, 0x7FFFFFFF, TVX_OUT_OF_MEMORY},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(b.code, TVX(TVX_InsertNewPage)(image, 0, b.bits, b.width, b.height, 0))
            << b.bits << " bits " << b.width << " x " << b.height;
    // Five pages from the insertions above plus the one of height 0.
    EXPECT_EQ(6, TVX(TVX_GetPagesCount)(image)) << "failed insertions add nothing";
    TVX(TVX_RemoveImage)(image);
}

}  // namespace
