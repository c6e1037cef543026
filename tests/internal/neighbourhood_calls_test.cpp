// The neighbourhood filters as the library object runs them, where the
// exported functions cannot reach: pages with an open device context, pages
// of height 0, and memory running out at every allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "frame/image_library.h"
#include "model/image.h"

namespace {

using geomtest::RandomPage;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;

// Owns one image of the library for the length of a scope: the constructor creates it and the
// destructor removes it by handle. Copying is deleted because two owners would remove the same
// handle twice. The accessors look the image up on each call and dereference the result unchecked,
// so a page index must exist.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    // Appends the page. Ownership passes to the image only once InsertPage has succeeded; on
    // failure the assertion returns before release() and the unique_ptr still frees the page. That
    // return leaves only Add, not the calling test.
    void Add(std::unique_ptr<Page> page) {
        ASSERT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        page.release();
    }

private:
    tvx::ImageHandle handle_;
};

const std::int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Gives the filters one call shape, handle and page index, so every test can run the same steps on
// each of them.
struct Filter {
    const char* name;
    std::function<ResultCode(tvx::ImageHandle, std::int32_t)> call;
};
const Filter kFilters[] = {
    {"convolution", [](tvx::ImageHandle h, std::int32_t p) { return Library().CustomFilter(h, p, 3, kBox, 9, 0); }},
    {"order statistic", [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_DustScratch(h, p, 2, 8); }},
    {"mosaic sampling", [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Mosaic(h, p, 2, 3, 0); }},
    {"mosaic averaging", [](tvx::ImageHandle h, std::int32_t p) { return Library().Filter_Mosaic(h, p, 2, 3, 1); }},
};

// Copies the pixel bytes for a later comparison. The format and colour table are not included, so
// tests check those separately where they matter.
std::vector<std::uint8_t> Bytes(const Page& page) {
    return std::vector<std::uint8_t>(page.bits, page.bits + page.imageSize);
}

TEST(NeighbourhoodCalls, PagesWithAnOpenDeviceContextAreSkippedAndAllSkippedFails) {
    // Stands in for a device context; the test only needs a non-null pointer.
    int dc = 0;
    for (const Filter& filter : kFilters) {
        SCOPED_TRACE(filter.name);
        TestImage image;
        image.Add(RandomPage(tvx::kPalette8, 6, 4, 1));
        image.Add(RandomPage(tvx::kRgb24, 6, 4, 2));
        const std::vector<std::uint8_t> first = Bytes(image.page(0)), second = Bytes(image.page(1));
        image.page(0).dc = &dc;
        image.page(1).dc = &dc;
        // Page -1 addresses all pages of the image.
        EXPECT_EQ(tvx::Failed, filter.call(image.handle(), -1));
        // Some filters turn an indexed page into 24-bit first, so an unchanged format shows that
        // the page was skipped before any conversion.
        EXPECT_EQ(tvx::kPalette8, image.page(0).format);
        EXPECT_EQ(first, Bytes(image.page(0)));
        EXPECT_EQ(second, Bytes(image.page(1)));
        // With one page free, that one is filtered and the call succeeds.
        image.page(1).dc = nullptr;
        EXPECT_EQ(tvx::kOk, filter.call(image.handle(), -1));
        EXPECT_EQ(first, Bytes(image.page(0)));
        EXPECT_NE(second, Bytes(image.page(1)));
        // Cleared before the image is removed at the end of the round, so its teardown does not
        // meet a pointer that is no real device context.
        image.page(0).dc = nullptr;
    }
}

TEST(NeighbourhoodCalls, PagesOfHeightZeroAreLeftAlone) {
    for (const Filter& filter : kFilters) {
        for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24}) {
            SCOPED_TRACE(::testing::Message() << filter.name << ", format " << format);
            TestImage image;
            std::unique_ptr<Page> empty(new Page());
            empty->SetShape(format, 9, 0);
            ASSERT_EQ(tvx::kOk, tvx::AllocatePixels(*empty));
            image.Add(std::move(empty));
            const ResultCode result = filter.call(image.handle(), 0);
            // Either answer is accepted; what matters is that the call returns and the page keeps
            // its 9 x 0 shape.
            EXPECT_TRUE(result == tvx::kOk || result == tvx::Failed) << std::hex << result;
            EXPECT_EQ(9, image.page(0).Width());
            EXPECT_EQ(0, image.page(0).Height());
        }
    }
}

// Each allocation of a call fails in turn: the call answers OutOfMemory and
// leaves the page's picture as it was (a page made 24-bit for the order
// statistic or the averaging mosaic keeps its colours), until enough memory
// lets it succeed.
TEST(NeighbourhoodCalls, OutOfMemoryAtAnyAllocationLeavesThePictureAsItWas) {
    for (const Filter& filter : kFilters)
        for (std::int32_t format : {tvx::kMono1, tvx::kPalette8, tvx::kRgb24}) {
            SCOPED_TRACE(::testing::Message() << filter.name << ", format " << format);
            bool succeeded = false;
            // Allows 0, 1, 2 and so on allocations until the call succeeds, so each one gets its
            // turn to fail. The limit of 40 ends the loop for a filter that never succeeds. Every
            // round starts with a new image, as a failed call may have left the page converted.
            for (int allowed = 0; allowed < 40 && !succeeded; ++allowed) {
                TestImage image;
                image.Add(RandomPage(format, 13, 7, 3));
                std::unique_ptr<Page> before(new Page());
                // The copy is made before the limit is set, so its own allocations neither count
                // nor fail.
                ASSERT_EQ(tvx::kOk, tvx::DuplicatePage(image.page(0), *before, &geomtest::GoOn, nullptr));
                tvx::MemFailAfter(allowed);
                const ResultCode result = filter.call(image.handle(), 0);
                // Lifted at once, before the checks and the next round allocate memory of their
                // own.
                tvx::MemFailAfter(-1);
                if (result == tvx::kOk) {
                    succeeded = true;
                    continue;
                }
                ASSERT_EQ(tvx::OutOfMemory, result) << "allowed " << allowed;
                const Page& page = image.page(0);
                if (page.format == before->format) {
                    EXPECT_EQ(Bytes(*before), Bytes(page)) << "allowed " << allowed;
                } else {
                    // A conversion to 24-bit that worked stays.
                    ASSERT_EQ(tvx::kRgb24, page.format) << "allowed " << allowed;
                    for (std::int32_t y = 0; y < 7; ++y)
                        for (std::int32_t x = 0; x < 13; ++x) {
                            // Only an indexed page can get here, so its old pixel value is an
                            // index into the old colour table.
                            const std::uint32_t index = geomtest::PixelAt(*before, x, y);
                            const tvx::ColourEntry& e = before->colours[index];
                            // Packs the entry as a 24-bit pixel reads, blue lowest: blue 0x10,
                            // green 0x20 and red 0x30 give 0x302010.
                            ASSERT_EQ(e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16,
                                      geomtest::PixelAt(page, x, y));
                        }
                }
            }
            // Without this, a filter that failed in all 40 rounds would pass.
            EXPECT_TRUE(succeeded);
        }
}

}  // namespace
