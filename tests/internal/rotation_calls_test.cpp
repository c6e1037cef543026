// TVX_Shear, TVX_FreeRotate and TVX_Filter_Deskew as the library object runs
// them: skipped pages, failures in the middle of a walk and what the host's
// progress sees of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using geomtest::RandomPage;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;
using tvx::TableColour;

class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    void Add(std::unique_ptr<Page> page) {
        ASSERT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        page.release();
    }

private:
    tvx::ImageHandle handle_;
};

const TableColour kBackground(0x20, 0x40, 0x60);

// The three operations on a page or on every page.
const std::function<ResultCode(tvx::ImageHandle, std::int32_t)> kCalls[] = {
    [](tvx::ImageHandle h, std::int32_t page) { return Library().Shear(h, page, 20000, 1, kBackground, 0); },
    [](tvx::ImageHandle h, std::int32_t page) { return Library().Shear(h, page, -20000, 0, kBackground, 1); },
    [](tvx::ImageHandle h, std::int32_t page) { return Library().FreeRotate(h, page, 33000, kBackground, 0); },
    [](tvx::ImageHandle h, std::int32_t page) { return Library().FreeRotate(h, page, -12000, kBackground, 1); },
    [](tvx::ImageHandle h, std::int32_t page) { return Library().Filter_Deskew(h, page, kBackground); },
};

// A page that deskew turns: a few dark slanted bars on light grey.
std::unique_ptr<Page> SlantedPage(std::uint32_t seed) {
    auto page = RandomPage(tvx::kGray8, 90, 60, seed);
    for (std::int32_t y = 0; y < 60; ++y)
        for (std::int32_t x = 0; x < 90; ++x) page->Row(y)[x] = (y + x / 8) % 15 < 3 ? 10 : 240;
    return page;
}

TEST(RotationCalls, PagesWithADeviceContextAreSkippedAndAllSkippedIsSuccess) {
    void* const inUse = reinterpret_cast<void*>(0x1000);
    for (const auto& call : kCalls) {
        TestImage image;
        image.Add(SlantedPage(1));
        image.Add(SlantedPage(2));
        const std::vector<std::uint8_t> first = tvxtest::Snapshot(image.page(0));
        const std::vector<std::uint8_t> second = tvxtest::Snapshot(image.page(1));
        image.page(0).dc = inUse;
        EXPECT_EQ(tvx::kOk, call(image.handle(), 0));
        EXPECT_EQ(first, tvxtest::Snapshot(image.page(0)));
        EXPECT_EQ(tvx::kOk, call(image.handle(), -1));
        EXPECT_EQ(first, tvxtest::Snapshot(image.page(0)));
        EXPECT_NE(second, tvxtest::Snapshot(image.page(1)));
        image.page(0).dc = nullptr;
    }
}

// A page whose kernel runs out of memory stays as it was, the pages before
// it keep their new content, the walk ends there, and the host's last call
// is phase 4 with no further step after the failure.
TEST(RotationCalls, AFailedPageEndsTheWalkWithPhaseFour) {
    for (const auto& call : kCalls) {
        // How many allocations the first page's work takes.
        int firstPage = 0;
        for (; firstPage < 200; ++firstPage) {
            TestImage probe;
            probe.Add(SlantedPage(3));
            tvx::MemFailAfter(firstPage);
            const ResultCode r = call(probe.handle(), 0);
            tvx::MemFailAfter(-1);
            if (r == tvx::kOk) break;
            ASSERT_EQ(tvx::OutOfMemory, r);
        }
        ASSERT_LT(firstPage, 200);
        TestImage image;
        image.Add(SlantedPage(3));
        image.Add(SlantedPage(4));
        image.Add(SlantedPage(5));
        const std::vector<std::uint8_t> first = tvxtest::Snapshot(image.page(0));
        const std::vector<std::uint8_t> second = tvxtest::Snapshot(image.page(1));
        const std::vector<std::uint8_t> third = tvxtest::Snapshot(image.page(2));
        tvxtest::ProgressLog log;
        image.image().meter.callback = &tvxtest::ProgressLog::Call;
        image.image().meter.user = &log;
        tvx::MemFailAfter(firstPage + 1);
        const ResultCode r = call(image.handle(), -1);
        tvx::MemFailAfter(-1);
        image.image().meter.callback = nullptr;
        EXPECT_EQ(tvx::OutOfMemory, r);
        EXPECT_NE(first, tvxtest::Snapshot(image.page(0)));
        EXPECT_EQ(second, tvxtest::Snapshot(image.page(1)));
        EXPECT_EQ(third, tvxtest::Snapshot(image.page(2)));
        ASSERT_FALSE(log.calls.empty());
        EXPECT_EQ(4, log.calls.back().first);
        // Nothing reached the end of the second page's share.
        const std::uint32_t total = log.calls.front().second;
        for (const auto& c : log.calls) {
            if (c.first == 2) {
                EXPECT_LT(c.second, total / 3 * 2);
            }
        }
    }
}

}  // namespace
