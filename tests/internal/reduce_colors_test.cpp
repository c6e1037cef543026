// ReducePageColors and TVX_ReduceColors as the library object runs them:
// sources of every pixel format against the model of the quantiser, the
// page's attributes, progress, cancellation, skipped pages and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "colour/convert/convert_page.h"
#include "colour/reduce/reduce_page_colors.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "octree_model.h"

namespace {

using geomtest::GoOn;
using geomtest::RandomPage;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;

// Owns one image in the library for the length of a test: the constructor creates it and the
// destructor removes it by handle. Copying is deleted because two objects with the same handle
// would both remove it.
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
        // The page stays owned by the unique_ptr until the insertion is known to have worked. A
        // failed ASSERT_EQ returns from Add at once, so release() is not reached and the page is
        // still freed here; after a success the image owns it.
        ASSERT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        page.release();
    }

private:
    tvx::ImageHandle handle_;
};

std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot
    // stand in a function that returns one. The same holds for RgbOf.
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &GoOn, nullptr));
    return copy;
}

// The formats and sizes are compared first, so memcmp only runs once both buffers are known to
// have the same length. The header and the whole colour table count, but the name, the fields and
// dc do not, so tests that care about those check them separately.
bool SamePage(const Page& a, const Page& b) {
    return a.format == b.format && a.Width() == b.Width() && a.Height() == b.Height() && a.imageSize == b.imageSize &&
           std::memcmp(a.bits, b.bits, static_cast<std::size_t>(a.imageSize)) == 0 &&
           std::memcmp(&a.header, &b.header, sizeof a.header) == 0 &&
           std::memcmp(a.colours, b.colours, sizeof a.colours) == 0;
}

// Pixels are listed from row 0 down and from left to right, so pixel (x, y) has index y * width +
// x. ExpectModelResult relies on this order when it looks up the model's indices.
std::vector<octreemodel::Colour> PixelsOf(const Page& rgb) {
    std::vector<octreemodel::Colour> pixels;
    for (std::int32_t y = 0; y < rgb.Height(); ++y)
        for (std::int32_t x = 0; x < rgb.Width(); ++x) {
            const std::uint8_t* p = rgb.Row(y) + 3 * x;
            pixels.push_back({p[0], p[1], p[2]});
        }
    return pixels;
}

// The reduced page against the model run on the page's Rgb24 pixels: format,
// colours in use, entries, indices and zero row padding.
void ExpectModelResult(const Page& rgb, const Page& reduced, int count, bool dither, bool bw,
                       const std::string& label) {
    octreemodel::Model model(count, dither, bw, true);
    const octreemodel::Result expected = model.Run(PixelsOf(rgb), rgb.Width(), rgb.Height());
    // Format and size are fatal checks, because the loops below index the reduced page by the size
    // of the Rgb24 page and would read outside it if the two differed.
    ASSERT_EQ(tvx::kPalette8, reduced.format) << label;
    ASSERT_EQ(8, reduced.header.bitCount) << label;
    ASSERT_EQ(rgb.Width(), reduced.Width()) << label;
    ASSERT_EQ(rgb.Height(), reduced.Height()) << label;
    ASSERT_EQ(expected.palette.size(), reduced.header.clrUsed) << label;
    for (std::size_t i = 0; i < expected.palette.size(); ++i) {
        const tvx::ColourEntry& e = reduced.colours[i];
        EXPECT_EQ(expected.palette[i].blue, e.blue) << label << " entry " << i;
        EXPECT_EQ(expected.palette[i].green, e.green) << label << " entry " << i;
        EXPECT_EQ(expected.palette[i].red, e.red) << label << " entry " << i;
        EXPECT_EQ(expected.reserved[i], e.reserved) << label << " entry " << i;
    }
    // The four channels are ORed, so one comparison with 0 shows that none of them holds a
    // leftover value.
    for (std::size_t i = expected.palette.size(); i < 256; ++i) {
        const tvx::ColourEntry& e = reduced.colours[i];
        EXPECT_EQ(0, e.blue | e.green | e.red | e.reserved) << label << ": unused entry " << i;
    }
    // Wrong pixels are counted and reported once, so that a page that is off everywhere gives one
    // failure and not one for each pixel.
    int wrong = 0;
    for (std::int32_t y = 0; y < rgb.Height(); ++y)
        for (std::int32_t x = 0; x < rgb.Width(); ++x)
            if (reduced.Row(y)[x] != expected.indices[static_cast<std::size_t>(y) * rgb.Width() + x]) ++wrong;
    EXPECT_EQ(0, wrong) << label << ": pixels off the model";
    EXPECT_TRUE(geomtest::PaddingIsZero(reduced)) << label;
}

std::unique_ptr<Page> RgbOf(const Page& page) {
    std::unique_ptr<Page> rgb(new Page());
    EXPECT_EQ(tvx::kOk, tvx::ConvertPage(page, *rgb, tvx::kRgb24, &GoOn, nullptr));
    return rgb;
}

// A progress callback that logs its calls and can refuse one of them. The call is logged before
// the answer is chosen, so the refused call is in the list too; with refuseAt 2 the first call
// returns 1, the second 0 and a third would return 1 again.
struct Recorder {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    std::size_t refuseAt = 0;  // 1-based call number, 0 never
    static std::int32_t TVX_STDCALL Call(std::int32_t phase, std::uint32_t value, void* context) {
        auto* r = static_cast<Recorder*>(context);
        r->calls.emplace_back(phase, value);
        return r->calls.size() == r->refuseAt ? 0 : 1;
    }
};
using Calls = std::vector<std::pair<std::int32_t, std::uint32_t>>;

TEST(ReducePageColors, BuildsAPalettePageWithTheSourceAttributes) {
    auto source = RandomPage(tvx::kRgb24, 23, 9, 1);
    ASSERT_EQ(tvx::kOk, source->SetName("photo"));
    ASSERT_EQ(tvx::kOk, source->fields.SetText(tvx::kTagText0, "caption"));
    // Four settings, each with bw off and on, make eight runs on the same source. Each run gets a
    // fresh destination and recorder, so that nothing carries over from the run before.
    for (const auto& c : {std::pair<int, bool>{256, false}, {16, true}, {2, false}, {2, true}}) {
        for (bool bw : {false, true}) {
            Page reduced;
            Recorder progress;
            ASSERT_EQ(tvx::kOk,
                      tvx::ReducePageColors(*source, reduced, c.first, c.second, bw, 1, &Recorder::Call, &progress));
            const std::string label =
                "count " + std::to_string(c.first) + (c.second ? " dither" : "") + (bw ? " bw" : "");
            // One start, one step and one end, whatever the settings. The Cancellation test below
            // counts on these positions when it refuses call 1 or call 2.
            EXPECT_EQ((Calls{{1, 1}, {2, 1}, {3, 1}}), progress.calls) << label;
            ExpectModelResult(*source, reduced, c.first, c.second, bw, label);
            EXPECT_STREQ("photo", reduced.name);
            ASSERT_NE(nullptr, reduced.fields.Find(tvx::kTagText0));
        }
    }
}

TEST(ReducePageColors, RefusesWhatItCannotReduce) {
    auto source = RandomPage(tvx::kRgb24, 5, 4, 2);
    auto gray = RandomPage(tvx::kGray8, 5, 4, 2);
    auto kept = RandomPage(tvx::kPalette8, 3, 3, 3);
    auto before = Copy(*kept);
    Recorder progress;
    // 1 and 257 are the nearest counts outside the accepted range; 2 and 256 are reduced
    // successfully in the test above.
    for (int count : {1, 0, -2, 257, 1000})
        EXPECT_EQ(tvx::InvalidArgument,
                  tvx::ReducePageColors(*source, *kept, count, 0, 0, 1, &Recorder::Call, &progress))
            << count;
    // The count is valid from here on, so the failure comes from the pages: first a source that is
    // not Rgb24, then a source that is also the destination. Both give Failed, where a bad count
    // gives InvalidArgument.
    EXPECT_EQ(tvx::Failed, tvx::ReducePageColors(*gray, *kept, 16, 0, 0, 1, &Recorder::Call, &progress));
    EXPECT_EQ(tvx::Failed, tvx::ReducePageColors(*source, *source, 16, 0, 0, 1, &Recorder::Call, &progress));
    EXPECT_TRUE(progress.calls.empty());
    // A single comparison at the end covers the calls above that had kept as their destination,
    // since a change made by one of them would still be there.
    EXPECT_TRUE(SamePage(*before, *kept));
}

TEST(ReducePageColors, Cancellation) {
    auto source = RandomPage(tvx::kRgb24, 6, 5, 3);
    // Refused at the start: the destination is not touched.
    auto kept = RandomPage(tvx::kPalette8, 3, 3, 3);
    auto before = Copy(*kept);
    Recorder atStart;
    atStart.refuseAt = 1;
    EXPECT_EQ(tvx::Cancelled, tvx::ReducePageColors(*source, *kept, 8, 0, 0, 1, &Recorder::Call, &atStart));
    EXPECT_TRUE(SamePage(*before, *kept));
    // Refused at the step: the destination is complete all the same.
    Page reduced;
    Recorder atStep;
    atStep.refuseAt = 2;
    EXPECT_EQ(tvx::Cancelled, tvx::ReducePageColors(*source, reduced, 8, 0, 0, 1, &Recorder::Call, &atStep));
    // Nothing is reported after the refused step: ReducePageColors itself sends no closing call,
    // whereas Library().ReduceColors ends a cancelled run with phase 4.
    EXPECT_EQ((Calls{{1, 1}, {2, 1}}), atStep.calls);
    ExpectModelResult(*source, reduced, 8, false, false, "cancelled at the step");
}

// Every allocation in turn fails: the destination is left without pixels
// and the code says why, until enough allocations succeed. Large pages take
// the histogram's way, small ones the pixel-by-pixel way (the pages have 256
// colours: few node blocks).
TEST(ReducePageColors, FailingAllocations) {
    // 12 x 12 is 144 pixels and 260 x 260 is 67,600, one page for each of the two ways named
    // above.
    for (std::int32_t side : {12, 260}) {
        auto source = RgbOf(*RandomPage(tvx::kPalette8, side, side, 4));
        ASSERT_EQ(tvx::kOk, source->SetName("named"));
        auto original = Copy(*source);
        bool succeeded = false;
        int failures = 0;
        // Each round lets one more allocation succeed than the last, so the failure moves through
        // the reduction one allocation at a time. The limit of 400 ends the loop if the call never
        // succeeds; the check of succeeded then reports it.
        for (int allowed = 0; allowed < 400 && !succeeded; ++allowed) {
            Page reduced;
            tvx::MemFailAfter(allowed);
            const ResultCode result = tvx::ReducePageColors(*source, reduced, 256, 1, 0, 1, &GoOn, nullptr);
            // The failure is switched off straight after the call, before the checks and the next
            // round's page can be affected by it.
            tvx::MemFailAfter(-1);
            if (result == tvx::kOk) {
                succeeded = true;
                continue;
            }
            ++failures;
            EXPECT_TRUE(result == tvx::OutOfMemory || result == tvx::Failed) << allowed << ": " << result;
            EXPECT_EQ(nullptr, reduced.bits) << allowed;
            EXPECT_EQ(tvx::kNoPixels, reduced.format) << allowed;
        }
        EXPECT_TRUE(succeeded) << side;
        // Guards against a loop that passes without testing much: at least four different
        // allocations must have failed before the first success.
        EXPECT_GT(failures, 3) << side;
        EXPECT_TRUE(SamePage(*original, *source));
    }
}

// Pages of every format are brought to Rgb24 first: the result is the
// quantiser's on the converted pixels.
TEST(ReduceColors, SourcesOfEveryPixelFormat) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (const auto& c : {std::pair<int, bool>{256, false}, {5, true}, {2, false}}) {
            TestImage image;
            image.Add(RandomPage(format, 19, 7, static_cast<std::uint32_t>(format + 10)));
            // The expected pixels have to be taken before the call, because ReduceColors replaces
            // the page in place and the original format is gone afterwards.
            auto rgb = RgbOf(image.page(0));
            ASSERT_EQ(tvx::kOk, Library().ReduceColors(image.handle(), 0, c.first, c.second, 0, 1));
            ExpectModelResult(*rgb, image.page(0), c.first, c.second, false,
                              "format " + std::to_string(format) + " count " + std::to_string(c.first));
        }
}

TEST(ReduceColors, ChecksComeBeforeAnyProgress) {
    TestImage image;
    image.Add(RandomPage(tvx::kRgb24, 4, 4, 1));
    auto before = Copy(image.page(0));
    Recorder host;
    image.image().meter.callback = &Recorder::Call;
    image.image().meter.user = &host;
    for (int count : {1, 257, -1, 0})
        EXPECT_EQ(tvx::InvalidArgument, Library().ReduceColors(image.handle(), 0, count, 0, 0, 1)) << count;
    // The image has one page, so index 1 is the first one past the end.
    EXPECT_EQ(tvx::InvalidArgument, Library().ReduceColors(image.handle(), 1, 16, 0, 0, 1));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(SamePage(*before, image.page(0)));
    // host is declared after image and so is destroyed before it; the callback is cleared while
    // host still exists.
    image.image().meter.callback = nullptr;

    TestImage empty;
    // Page -1 stands for all pages. With no page at all there is nothing to reduce, and the answer
    // is Failed, not kOk.
    EXPECT_EQ(tvx::Failed, Library().ReduceColors(empty.handle(), -1, 16, 0, 0, 1));
    TestImage noPixels;
    noPixels.Add(std::unique_ptr<Page>(new Page()));
    EXPECT_EQ(tvx::Failed, Library().ReduceColors(noPixels.handle(), 0, 16, 0, 0, 1));
}

TEST(ReduceColors, APageWithADeviceContextIsSkipped) {
    // Any value other than null marks the page as having a device context. This one is not a real
    // context, so the test only compares it and sets it back to null before the image is removed.
    void* const inUse = reinterpret_cast<void*>(0x1000);
    TestImage image;
    image.Add(RandomPage(tvx::kRgb24, 9, 7, 1));
    image.Add(RandomPage(tvx::kRgb24, 9, 7, 2));
    auto first = Copy(image.page(0));
    auto second = RgbOf(image.page(1));
    image.page(0).dc = inUse;
    // Alone, the page is left as it is and nothing was done: Failed.
    EXPECT_EQ(tvx::Failed, Library().ReduceColors(image.handle(), 0, 16, 0, 0, 1));
    EXPECT_TRUE(SamePage(*first, image.page(0)));
    // Over all pages, a skipped page does not make the call fail as long as another one was
    // reduced.
    EXPECT_EQ(tvx::kOk, Library().ReduceColors(image.handle(), -1, 16, 0, 0, 1));
    EXPECT_TRUE(SamePage(*first, image.page(0)));
    ExpectModelResult(*second, image.page(1), 16, false, false, "the other page");
    EXPECT_EQ(inUse, image.page(0).dc);
    image.page(0).dc = nullptr;
}

// Whatever allocation fails, the page keeps its pixels, colours and name.
TEST(ReduceColors, FailingAllocationsLeaveThePageAsItWas) {
    for (std::int32_t format : {tvx::kPalette8, tvx::kRgb24}) {
        bool succeeded = false;
        for (int allowed = 0; allowed < 100 && !succeeded; ++allowed) {
            // The image and the copy are built anew in each round before the failure is armed, so
            // only allocations made inside ReduceColors are counted.
            TestImage image;
            image.Add(RandomPage(format, 21, 11, 4));
            ASSERT_EQ(tvx::kOk, image.page(0).SetName("page"));
            auto before = Copy(image.page(0));
            tvx::MemFailAfter(allowed);
            const ResultCode result = Library().ReduceColors(image.handle(), 0, 7, 1, 0, 1);
            tvx::MemFailAfter(-1);
            if (result == tvx::kOk) {
                succeeded = true;
                EXPECT_EQ(tvx::kPalette8, image.page(0).format);
                continue;
            }
            EXPECT_TRUE(result == tvx::OutOfMemory || result == tvx::Failed) << allowed << ": " << result;
            EXPECT_TRUE(SamePage(*before, image.page(0))) << "format " << format << " allowed " << allowed;
            // Checked on its own because SamePage does not look at names.
            EXPECT_STREQ("page", image.page(0).name);
        }
        EXPECT_TRUE(succeeded) << format;
    }
}

// A cancelled call keeps the pages reduced before the refusal.
TEST(ReduceColors, CancellationKeepsThePagesDone) {
    // Three 6 x 4 pages report 28 calls: the start, then per page the
    // conversion (start, 4 rows, end) and the reduction (start, step, end).
    for (int refuseAt = 1; refuseAt <= 28; ++refuseAt) {
        TestImage image;
        for (std::uint32_t seed : {1u, 2u, 3u}) image.Add(RandomPage(tvx::kPalette8, 6, 4, seed));
        std::vector<std::unique_ptr<Page>> before;
        for (int i = 0; i < 3; ++i) before.push_back(Copy(image.page(i)));
        Recorder host;
        // The count of 28 is 1 + 3 * (6 + 3). Refusing the very last call, the end of the third
        // page's reduction, must still give Cancelled.
        host.refuseAt = static_cast<std::size_t>(refuseAt);
        image.image().meter.callback = &Recorder::Call;
        image.image().meter.user = &host;
        const ResultCode result = Library().ReduceColors(image.handle(), -1, 16, 0, 0, 1);
        image.image().meter.callback = nullptr;
        EXPECT_EQ(tvx::Cancelled, result) << refuseAt;
        // Pages are done from the last; each is either reduced or untouched.
        bool untouchedSeen = false;
        for (int i = 2; i >= 0; --i) {
            // Walking from page 2 down to 0, the reduced pages must come first. Page 2 reduced
            // with 1 and 0 untouched passes; page 2 untouched with page 1 reduced fails.
            const bool untouched = SamePage(*before[static_cast<std::size_t>(i)], image.page(i));
            if (!untouched) {
                EXPECT_FALSE(untouchedSeen)
                    << "refused at " << refuseAt << ": page " << i << " done after a skipped one";
                // A page that differs from its copy must be completely reduced, so a half-finished
                // page fails here.
                ExpectModelResult(*RgbOf(*before[static_cast<std::size_t>(i)]), image.page(i), 16, false, false,
                                  "page " + std::to_string(i));
            }
            untouchedSeen = untouchedSeen || untouched;
        }
        EXPECT_EQ(4, host.calls.back().first) << refuseAt;
    }
}

}  // namespace
