// TVX_Rotate, TVX_Flip and TVX_Crop through the exported functions: argument
// checks, page shapes, the page walk and the progress the host sees.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tvx_loader.h"

namespace {

// An image with pages of the given sizes (8-bit palette pages of one colour).
class Image {
public:
    explicit Image(std::vector<std::pair<int32_t, int32_t>> sizes = {}) : handle_(TVX(TVX_CreateEmptyImage)()) {
        EXPECT_FALSE(TVX_FAILED(handle_));
        for (const auto& size : sizes)
            EXPECT_EQ(0, TVX(TVX_InsertNewPage)(handle_, -1, 8, size.first, size.second, 0x336699u));
    }
    ~Image() { TVX(TVX_RemoveImage)(handle_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }
    std::pair<int32_t, int32_t> Size(int32_t page) const {
        return {TVX(TVX_GetPageWidth)(handle_, page), TVX(TVX_GetPageHeight)(handle_, page)};
    }

private:
    TVX_IMAGE handle_;
};

using Size = std::pair<int32_t, int32_t>;

TEST(GeometryExports, OutOfRangeTurnsKindsAndPagesAreRefused) {
    Image image({{7, 3}});
    for (int32_t turn : {3, -1, 100})
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Rotate)(image.handle(), 0, turn)) << "turn " << turn;
    for (int32_t kind : {2, -1})
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Flip)(image.handle(), 0, kind)) << "kind " << kind;
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Rotate)(image.handle(), 1, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Flip)(image.handle(), 1, 0));
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Crop)(image.handle(), 1, 0, 0, 1, 1));
    EXPECT_EQ(Size(7, 3), image.Size(0));

    for (int32_t page : {2, 0x7FFFFFFE}) {
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Rotate)(image.handle(), page, 0));
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Crop)(image.handle(), page, 0, 0, 1, 1));
    }
    EXPECT_EQ(Size(7, 3), image.Size(0));

    TVX_IMAGE removed = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_RemoveImage)(removed));
    for (TVX_IMAGE handle : {0, 1, -1, removed}) {
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Rotate)(handle, 0, 0)) << handle;
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Flip)(handle, 0, 0)) << handle;
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Crop)(handle, 0, 0, 0, 1, 1)) << handle;
    }
}

TEST(GeometryExports, CropRefusesARectangleBeforeThePageOrWithoutExtent) {
    Image image({{7, 3}});
    struct Rect {
        int32_t x, y, width, height;
    };
    for (const Rect& r : {Rect{-1, 0, 2, 2}, Rect{0, -1, 2, 2}, Rect{0, 0, -1, 2}, Rect{0, 0, 2, 0}, Rect{0, 0, 2, -5}})
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Crop)(image.handle(), 0, r.x, r.y, r.width, r.height));
    EXPECT_EQ(Size(7, 3), image.Size(0));
    // A width of 0 passes the checks and fails when the page is built.
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Crop)(image.handle(), 0, 1, 1, 0, 1));
    EXPECT_EQ(Size(7, 3), image.Size(0));
}

TEST(GeometryExports, CropClampsTheRectangleFromAbove) {
    struct Case {
        int32_t x, y, width, height;
        Size result;
    };
    const Case cases[] = {
        {0, 0, 7, 3, {7, 3}},   {2, 1, 3, 1, {3, 1}},     {7, 0, 5, 1, {1, 1}},  // x at the width: the last column
        {100, 100, 9, 9, {1, 1}}, {3, 0, 1000, 2, {4, 2}}, {0, 2, 7, 50, {7, 1}},
    };
    for (const Case& c : cases) {
        Image image({{7, 3}});
        EXPECT_EQ(0, TVX(TVX_Crop)(image.handle(), 0, c.x, c.y, c.width, c.height));
        EXPECT_EQ(c.result, image.Size(0)) << c.x << "," << c.y << " " << c.width << "x" << c.height;
    }
}

TEST(GeometryExports, EveryPageIsTurnedFlippedOrCut) {
    Image image({{7, 3}, {2, 9}, {5, 5}});
    EXPECT_EQ(0, TVX(TVX_Rotate)(image.handle(), -1, 0));
    EXPECT_EQ(Size(3, 7), image.Size(0));
    EXPECT_EQ(Size(9, 2), image.Size(1));
    EXPECT_EQ(0, TVX(TVX_Rotate)(image.handle(), -1, 1));
    EXPECT_EQ(Size(9, 2), image.Size(1));
    EXPECT_EQ(0, TVX(TVX_Rotate)(image.handle(), 1, 2));
    EXPECT_EQ(Size(2, 9), image.Size(1));
    EXPECT_EQ(0, TVX(TVX_Flip)(image.handle(), -1, 0));
    EXPECT_EQ(0, TVX(TVX_Flip)(image.handle(), -1, 1));
    EXPECT_EQ(0, TVX(TVX_Crop)(image.handle(), -1, 1, 1, 3, 3));
    EXPECT_EQ(Size(2, 3), image.Size(0));
    EXPECT_EQ(Size(1, 3), image.Size(1));
    EXPECT_EQ(Size(3, 3), image.Size(2));
}

TEST(GeometryExports, AnImageWithoutPagesFails) {
    Image image;
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Rotate)(image.handle(), -1, 0));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Rotate)(image.handle(), -1, 1));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Flip)(image.handle(), -1, 0));
    EXPECT_EQ(TVX_FAILED_GENERIC, TVX(TVX_Crop)(image.handle(), -1, 0, 0, 1, 1));
}

int32_t TVX_CALL Refuse(int32_t, int32_t) { return 0; }

TEST(GeometryExports, ARefusedSyncIsBusy) {
    Image image({{4, 4}});
    ASSERT_EQ(0, TVX(TVX_SetSync)(&Refuse, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Rotate)(image.handle(), 0, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Flip)(image.handle(), 0, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Crop)(image.handle(), 0, 0, 0, 1, 1));
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    EXPECT_EQ(Size(4, 4), image.Size(0));
}

// The host's side of progress: every call recorded, a refusal on request.
// The host refuses the `refuseAtArrival`-th report of at least `refuseAtValue`.
struct Host {
    std::vector<std::pair<int32_t, uint32_t>> calls;
    uint32_t refuseAtValue = 0xFFFFFFFFu;
    int refuseAtArrival = 1;
};
Host* g_host = nullptr;
int32_t TVX_CALL Progress(int32_t phase, uint32_t value, int32_t) {
    g_host->calls.emplace_back(phase, value);
    return phase == 2 && value >= g_host->refuseAtValue && --g_host->refuseAtArrival == 0 ? 0 : 1;
}
using Calls = std::vector<std::pair<int32_t, uint32_t>>;

TEST(GeometryExports, AFlipReportsOneStepPerRow) {
    Image image({{5, 4}});
    Host host;
    g_host = &host;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &Progress, 0));
    ASSERT_EQ(0, TVX(TVX_Flip)(image.handle(), 0, 0));
    EXPECT_EQ((Calls{{1, 1000000000u},
                     {2, 0},
                     {2, 250000000u},
                     {2, 500000000u},
                     {2, 750000000u},
                     {2, 1000000000u},
                     {2, 1000000000u},
                     {3, 1000000000u}}),
              host.calls);
    ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), nullptr, 0));
}

TEST(GeometryExports, CancellingBetweenPagesKeepsThePagesDone) {
    // Each of three pages is a third of the operation; refusing the report
    // that ends the first page's stage stops the walk after that page. The
    // turn reports that position twice, after its last row (a refusal there
    // would cancel the kernel) and at its end; the crop once, at its end.
    for (int call = 0; call < 2; ++call) {
        Image image({{7, 3}, {2, 9}, {5, 4}});
        Host host;
        host.refuseAtValue = 333333333u;
        host.refuseAtArrival = call == 0 ? 2 : 1;
        g_host = &host;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(image.handle(), &Progress, 0));
        if (call == 0) {
            EXPECT_EQ(TVX_CANCELLED, TVX(TVX_Rotate)(image.handle(), -1, 2));
            EXPECT_EQ(Size(3, 7), image.Size(0));  // the first page walked
            EXPECT_EQ(Size(2, 9), image.Size(1));
            EXPECT_EQ(Size(5, 4), image.Size(2));
        } else {
            // Crops walk from the last page to the first.
            EXPECT_EQ(TVX_CANCELLED, TVX(TVX_Crop)(image.handle(), -1, 0, 0, 1, 1));
            EXPECT_EQ(Size(7, 3), image.Size(0));
            EXPECT_EQ(Size(2, 9), image.Size(1));
            EXPECT_EQ(Size(1, 1), image.Size(2));
        }
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(1, host.calls.front().first);
        EXPECT_EQ(999999999u, host.calls.front().second);
        EXPECT_EQ(4, host.calls.back().first);
        EXPECT_EQ(333333333u, host.calls.back().second);
    }
}

}  // namespace
