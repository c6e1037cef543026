// TVX_Scale as the library object runs it: progress, cancellation, failing
// allocations and sizes beyond 32 bits (the page unchanged each time),
// skipped pages and pages without pixels.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "frame/image_library.h"
#include "geometry/scale/scale_kernels.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using geomtest::RandomPage;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;

// Owns one image in the library for as long as a test's scope lasts. The destructor removes the
// image by its handle, so copying is deleted: two copies would remove the same handle twice.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    Page& page(std::int32_t i) const { return *tvx::HandleToImage(handle_)->PageAt(i); }
    // Appends a page by inserting it at index PageCount(). On success the image owns the page, so
    // the unique_ptr gives it up only after the assertion; if the insertion fails, the assertion
    // returns first and the unique_ptr still frees the page. That return leaves Add alone, so the
    // calling test goes on.
    void Add(std::unique_ptr<Page> page) {
        tvx::Image& image = *tvx::HandleToImage(handle_);
        ASSERT_EQ(tvx::kOk, image.InsertPage(image.PageCount(), page.get()));
        page.release();
    }

private:
    tvx::ImageHandle handle_;
};

// Records the host's progress calls; refuses call number refuseAtCall
// (0-based) or the first step report reaching refuseAtValue.
struct Host {
    // Pairs of phase and value in the order of arrival, the refused call included.
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    int refuseAtCall = -1;
    std::uint32_t refuseAtValue = 0xFFFFFFFFu;
    // Records the call first and decides afterwards, so the call's 0-based number is size() - 1. A
    // refuseAtCall of -1 therefore matches no call. The value limit counts in phase 2 alone: the
    // opening report of phase 1 already carries 1000000000 and would trip any lower limit.
    // Returning 0 refuses, 1 lets the work go on.
    static std::int32_t TVX_STDCALL Progress(std::int32_t phase, std::uint32_t value, void* user) {
        auto* host = static_cast<Host*>(user);
        host->calls.emplace_back(phase, value);
        if (static_cast<int>(host->calls.size()) - 1 == host->refuseAtCall) return 0;
        return phase == 2 && value >= host->refuseAtValue ? 0 : 1;
    }
};
using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;

constexpr std::int32_t kFormats[] = {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24};
constexpr std::int32_t kMethods[] = {tvx::kScaleNearest, tvx::kScaleLinear};

// A page with a name, pixels and table, as the host put them in the image.
std::unique_ptr<Page> NamedPage(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    // Checks on such a page go through ExpectUnchanged, which compares the name with this same
    // literal; a page made by RandomPage alone would not do there.
    auto page = RandomPage(format, width, height, seed);
    EXPECT_EQ(tvx::kOk, page->SetName("sheet"));
    return page;
}

void ExpectUnchanged(const std::vector<std::uint8_t>& before, const Page& page) {
    EXPECT_EQ(before, tvxtest::Snapshot(page));
    EXPECT_STREQ("sheet", page.name);
}

TEST(ScaleCalls, TheHostSeesOneStepPerOutputRow) {
    for (std::int32_t format : {tvx::kGray8, tvx::kRgb24})
        for (std::int32_t method : kMethods) {
            SCOPED_TRACE(testing::Message() << "format " << format << " method " << method);
            TestImage image;
            image.Add(RandomPage(format, 10, 6, 1));
            Host host;
            ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
            ASSERT_EQ(tvx::kOk, Library().Scale(image.handle(), 0, 7, 4, method));
            // The target has 4 rows, so a finished row adds 1000000000 / 4 = 250000000. The last
            // row already reports the full value, and the end of the stage reports it once more,
            // hence the pair of equal entries before phase 3.
            EXPECT_EQ((Calls{{1, 1000000000u},
                             {2, 0},
                             {2, 250000000u},
                             {2, 500000000u},
                             {2, 750000000u},
                             {2, 1000000000u},
                             {2, 1000000000u},
                             {3, 1000000000u}}),
                      host.calls);
        }
    // The indexed formats go through a conversion: steps of a nested meter
    // inside the page's stage (each nested step starts again at 0, as every
    // stage does), which never go past the stage and end it.
    for (std::int32_t format : {tvx::kMono1, tvx::kPalette8})
        for (std::int32_t method : kMethods) {
            SCOPED_TRACE(testing::Message() << "format " << format << " method " << method);
            TestImage image;
            image.Add(RandomPage(format, 10, 6, 1));
            Host host;
            ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
            // Page index -1 asks for all pages; with a single page the expected bracket of phases
            // 1, 2 and 3 stays the same as for index 0.
            ASSERT_EQ(tvx::kOk, Library().Scale(image.handle(), -1, 7, 4, method));
            // Eight is the number of calls the direct formats make for the same 4 rows. The nested
            // steps may add to it, so the exact list is not compared.
            ASSERT_GE(host.calls.size(), 8u);
            EXPECT_EQ(std::make_pair(1, 1000000000u), host.calls.front());
            // The bounds leave out the first and the last call, which belong to phases 1 and 3 and
            // are checked separately.
            for (size_t i = 1; i + 1 < host.calls.size(); ++i) {
                EXPECT_EQ(2, host.calls[i].first);
                EXPECT_LE(host.calls[i].second, 1000000000u);
            }
            EXPECT_EQ(std::make_pair(2, 1000000000u), host.calls[host.calls.size() - 2]);
            EXPECT_EQ(std::make_pair(3, 1000000000u), host.calls.back());
        }
}

TEST(ScaleCalls, CancellingInsideAKernelLeavesThePageUnchanged) {
    struct Refusal {
        int call;
        std::uint32_t value;
    };
    // The stage's first report, the first row, half way, the last row (the
    // last row of the final conversion for Mono1 by nearest pixel).
    const Refusal refusals[] = {{1, 0xFFFFFFFFu}, {-1, 1u}, {-1, 500000000u}, {-1, 999999999u}};
    for (std::int32_t format : kFormats)
        for (std::int32_t method : kMethods)
            for (const Refusal& refusal : refusals) {
                SCOPED_TRACE(testing::Message() << "format " << format << " method " << method << " refusal "
                                                << refusal.call << "/" << refusal.value);
                TestImage image;
                image.Add(NamedPage(format, 13, 9, 2));
                // Taken before the callback is set and Scale runs, since Scale replaces the page
                // in place when it succeeds.
                const auto before = tvxtest::Snapshot(image.page(0));
                Host host;
                host.refuseAtCall = refusal.call;
                host.refuseAtValue = refusal.value;
                ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
                // Going from 13 x 9 to 6 x 11 shrinks the width and enlarges the height, so one
                // call covers both directions.
                EXPECT_EQ(tvx::Cancelled, Library().Scale(image.handle(), 0, 6, 11, method));
                ExpectUnchanged(before, image.page(0));
                ASSERT_FALSE(host.calls.empty());
                // After a refusal the host still gets a closing report, of phase 4 where a
                // finished run ends with phase 3.
                EXPECT_EQ(4, host.calls.back().first);
            }
}

TEST(ScaleCalls, CancellingBetweenPagesKeepsThePagesDone) {
    TestImage image;
    image.Add(RandomPage(tvx::kRgb24, 9, 9, 3));
    image.Add(RandomPage(tvx::kGray8, 9, 9, 4));
    Host host;
    host.refuseAtCall = 5;  // start, stage start, three rows, then the end of the first page's stage
    ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
    // By the time the end of a page's stage is reported, that page already has its new size.
    // Refusing this report therefore keeps page 0 at width 4, while page 1, whose stage has not
    // begun, stays at width 9.
    EXPECT_EQ(tvx::Cancelled, Library().Scale(image.handle(), -1, 4, 3, tvx::kScaleLinear));
    EXPECT_EQ(4, image.page(0).Width());
    EXPECT_EQ(9, image.page(1).Width());
}

TEST(ScaleCalls, FailedAllocationsLeaveThePageUnchanged) {
    for (std::int32_t format : kFormats)
        for (std::int32_t method : kMethods) {
            SCOPED_TRACE(testing::Message() << "format " << format << " method " << method);
            bool succeeded = false;
            // Each round allows one more allocation than the last, which moves the failure one
            // step further into the call, until a round has enough and succeeds. The bound of 40
            // ends the loop if that never happens.
            for (int allowed = 0; allowed < 40 && !succeeded; ++allowed) {
                // The image is built afresh in each round and before the limit is set, so the
                // limit bears on Scale and not on the preparation.
                TestImage image;
                image.Add(NamedPage(format, 21, 11, 4));
                const auto before = tvxtest::Snapshot(image.page(0));
                tvx::MemFailAfter(allowed);
                const ResultCode result = Library().Scale(image.handle(), 0, 30, 7, method);
                // The limit is lifted before the checks and before the image is removed, so that
                // Scale alone runs under it.
                tvx::MemFailAfter(-1);
                if (result == tvx::kOk) {
                    succeeded = true;
                    EXPECT_EQ(30, image.page(0).Width());
                } else {
                    ASSERT_EQ(tvx::OutOfMemory, result) << "allowed " << allowed;
                    ExpectUnchanged(before, image.page(0));
                }
            }
            // Without this check, a call that failed in all 40 rounds would pass the test.
            EXPECT_TRUE(succeeded);
        }
}

TEST(ScaleCalls, TablesAndPagesBeyond32BitsAreOutOfMemory) {
    struct Case {
        std::int32_t format, width, height, method;
    };
    // The sizes are chosen so that 32-bit arithmetic would wrap to something small: 0x40000001 x 4
    // is 0x100000004, which would be cut to 4 bytes. An allocation of that size would succeed, and
    // the writes that follow would run far past it.
    const Case cases[] = {
        // 0x40000001 columns of 4 bytes: the column table alone passes 4 GiB.
        {tvx::kGray8, 0x40000001, 1, tvx::kScaleNearest},
        {tvx::kPalette8, 0x40000001, 1, tvx::kScaleNearest},
        {tvx::kRgb24, 0x40000001, 1, tvx::kScaleNearest},
        {tvx::kMono1, 0x40000001, 1, tvx::kScaleNearest},
        // The page: 0x40000001 rows of 4 bytes.
        {tvx::kGray8, 1, 0x40000001, tvx::kScaleNearest},
        {tvx::kRgb24, 0x7FFFFFFF, 0x7FFFFFFF, tvx::kScaleNearest},
        // The weights of the columns or rows, before the page is allocated.
        {tvx::kGray8, 0x20000000, 1, tvx::kScaleLinear},
        {tvx::kMono1, 0x10000000, 2, tvx::kScaleLinear},
        {tvx::kPalette8, 0x40000001, 1, tvx::kScaleLinear},
        {tvx::kRgb24, 1, 0x40000001, tvx::kScaleLinear},
        {tvx::kGray8, 0x7FFFFFFF, 0x7FFFFFFF, tvx::kScaleLinear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << " x " << c.height << " method "
                                        << c.method);
        TestImage image;
        // The source stays at 6 x 5 throughout, so the failure can come from the target size
        // alone.
        image.Add(NamedPage(c.format, 6, 5, 9));
        const auto before = tvxtest::Snapshot(image.page(0));
        EXPECT_EQ(tvx::OutOfMemory, Library().Scale(image.handle(), 0, c.width, c.height, c.method));
        ExpectUnchanged(before, image.page(0));
    }
}

TEST(ScaleCalls, APageWithADeviceContextIsSkipped) {
    // Any non-null value marks the page as in use here; the test itself stores and compares the
    // pointer but never follows it.
    void* const inUse = reinterpret_cast<void*>(0x1000);
    for (std::int32_t method : kMethods) {
        TestImage image;
        image.Add(NamedPage(tvx::kGray8, 9, 7, 1));
        image.Add(NamedPage(tvx::kGray8, 9, 7, 2));
        const auto before = tvxtest::Snapshot(image.page(0));
        image.page(0).dc = inUse;
        // Named by its index, a page in use makes the call fail. Under -1 the same page is passed
        // over, the call succeeds and the next page is still scaled.
        EXPECT_EQ(tvx::Failed, Library().Scale(image.handle(), 0, 3, 3, method));
        EXPECT_EQ(tvx::kOk, Library().Scale(image.handle(), -1, 3, 3, method));
        ExpectUnchanged(before, image.page(0));
        EXPECT_EQ(3, image.page(1).Width());
        EXPECT_EQ(inUse, image.page(0).dc);
        // Taken back before the image goes out of scope, so that the page is not removed with a
        // made-up device context on it.
        image.page(0).dc = nullptr;
    }
}

TEST(ScaleCalls, APageWithoutPixelsFails) {
    TestImage image;
    image.Add(std::unique_ptr<Page>(new Page()));
    // One image serves both methods, because a failed call leaves the page without pixels as it
    // was.
    for (std::int32_t method : kMethods) EXPECT_EQ(tvx::Failed, Library().Scale(image.handle(), 0, 4, 4, method));
}

}  // namespace
