// Colour queries and edits as the library object runs them: formats and
// colour tables afterwards, pages that cannot be had, pages without pixels or
// with a device context, failing allocations and cancellation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/gray_level.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using tvx::Library;
using tvx::Page;
using tvx::ResultCode;
using tvxtest::Lcg;

// An image in the library holding the given pages; removed at the end.
class TestImage {
public:
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    std::int32_t count() const { return image().PageCount(); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    Page& Add(std::unique_ptr<Page> page) {
        Page& added = *page;
        EXPECT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        page.release();
        return added;
    }
    // A page of the image's file that cannot be decoded: the page access
    // drops it from the list.
    void AddUndecodable() {
        std::unique_ptr<Page> page(new Page());
        page->SetShape(tvx::kRgb24, 4, 4);
        page->sourceIndex = 0;
        Add(std::move(page));
    }
    void AddWithoutPixels() { Add(std::unique_ptr<Page>(new Page())); }

private:
    tvx::ImageHandle handle_;
};

// A page whose every byte, padding included, comes from the seed.
std::unique_ptr<Page> Random(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    Lcg rng(seed);
    tvxtest::FillRandom(*page, rng);
    for (auto& entry : page->colours)
        entry = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                 static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    return page;
}

std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &tvxtest::NoProgress, nullptr));
    return copy;
}

bool Same(const Page& a, const Page& b) {
    return a.format == b.format && a.imageSize == b.imageSize && tvxtest::Snapshot(a) == tvxtest::Snapshot(b);
}

TEST(ToGrayscaleCall, PixelsBecomeTheirGreyLevelAndTheTableTheRamp) {
    TestImage image;
    Page& rgb = image.Add(Random(tvx::kRgb24, 13, 5, 1));
    Page& palette = image.Add(Random(tvx::kPalette8, 7, 3, 2));
    palette.header.clrUsed = 300;  // hostile: only 256 entries exist
    Page& mono = image.Add(Random(tvx::kMono1, 37, 2, 3));
    mono.header.clrUsed = 1;  // set bits name no colour in use: grey 0
    const auto rgbBefore = Copy(rgb), paletteBefore = Copy(palette), monoBefore = Copy(mono);

    ASSERT_EQ(tvx::kOk, Library().ToGrayscale(image.handle(), -1));
    for (std::int32_t i = 0; i < 3; ++i) {
        const Page& page = image.page(i);
        ASSERT_EQ(tvx::kGray8, page.format) << i;
        EXPECT_EQ(256u, page.header.clrUsed);
        for (int level = 0; level < 256; ++level)
            EXPECT_EQ(level * 0x010101u, (page.colours[level].red << 16 | page.colours[level].green << 8 |
                                          page.colours[level].blue));
    }
    auto grey = [](const tvx::ColourEntry& c) { return (306u * c.red + 601u * c.green + 117u * c.blue) >> 10; };
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 13; ++x) {
            const std::uint8_t* p = rgbBefore->Row(y) + 3 * x;
            EXPECT_EQ((306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10, image.page(0).Row(y)[x]);
        }
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(grey(paletteBefore->colours[paletteBefore->Row(y)[x]]), image.page(1).Row(y)[x]);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 37; ++x)
            EXPECT_EQ(tvxtest::Mono1Bit(*monoBefore, x, y) ? 0u : grey(monoBefore->colours[0]), image.page(2).Row(y)[x]);

    // A grey page comes back byte for byte.
    const auto greyBefore = Copy(image.page(0));
    ASSERT_EQ(tvx::kOk, Library().ToGrayscale(image.handle(), 0));
    EXPECT_TRUE(Same(*greyBefore, image.page(0)));
}

TEST(ToGrayscaleCall, AFailedAllocationLeavesThePageAsItWas) {
    bool succeeded = false;
    for (int allowed = 0; allowed < 20 && !succeeded; ++allowed) {
        TestImage image;
        Page& page = image.Add(Random(tvx::kRgb24, 20, 6, 4));
        ASSERT_EQ(tvx::kOk, page.SetName("scan"));
        const auto before = Copy(page);
        tvx::MemFailAfter(allowed);
        const ResultCode result = Library().ToGrayscale(image.handle(), 0);
        tvx::MemFailAfter(-1);
        if (result == tvx::kOk) {
            succeeded = true;
            EXPECT_EQ(tvx::kGray8, image.page(0).format);
            EXPECT_STREQ("scan", image.page(0).name);
        } else {
            EXPECT_EQ(tvx::OutOfMemory, result) << allowed;
            EXPECT_TRUE(Same(*before, image.page(0))) << allowed;
            EXPECT_STREQ("scan", image.page(0).name);
        }
    }
    EXPECT_TRUE(succeeded);
}

// What each call does with a page in trouble in the middle of three. The
// pages around it are Rgb24 pages of a few colours that every edit changes.
enum class Trouble { Missing, NoPixels, InUse };
const char* Name(Trouble t) {
    return t == Trouble::Missing ? "missing" : t == Trouble::NoPixels ? "no pixels" : "in use";
}

struct Expected {
    ResultCode result;
    bool laterPageDone;  // the walk went on to the page after the troubled one
};

struct TroubleCase {
    const char* call;
    std::function<ResultCode(tvx::ImageHandle image)> run;
    Expected missing, noPixels, inUse;
};

// Red, green, grey (blue = green = red = 0x50) and blue pixels.
std::unique_ptr<Page> FewColours() {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, tvx::kRgb24, 6, 3);
    const std::uint32_t colours[4] = {0xFF0000u, 0x00FF00u, 0x505050u, 0x0000FFu};
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 6; ++x) {
            const std::uint32_t c = colours[(x + y) % (y == 0 ? 3 : 4)];
            std::uint8_t* p = page->Row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    return page;
}

std::vector<TroubleCase> TroubleCases() {
    const Expected stop{tvx::Failed, false};
    const Expected skipped{tvx::kOk, true};
    return {
        {"ToGrayscale", [](tvx::ImageHandle h) { return Library().ToGrayscale(h, -1); }, stop, stop, skipped},
    };
}

TEST(ColourEditCalls, PagesInTroubleAreSkippedOrGoneOverOrStopTheWalk) {
    for (const TroubleCase& c : TroubleCases())
        for (Trouble trouble : {Trouble::Missing, Trouble::NoPixels, Trouble::InUse}) {
            SCOPED_TRACE(std::string(c.call) + ", " + Name(trouble));
            const Expected& expected =
                trouble == Trouble::Missing ? c.missing : trouble == Trouble::NoPixels ? c.noPixels : c.inUse;
            TestImage image;
            image.Add(FewColours());
            switch (trouble) {
            case Trouble::Missing: image.AddUndecodable(); break;
            case Trouble::NoPixels: image.AddWithoutPixels(); break;
            case Trouble::InUse: image.Add(FewColours()).dc = reinterpret_cast<void*>(0x1000); break;
            }
            image.Add(FewColours());
            const auto untouched = FewColours();
            const std::int32_t later = trouble == Trouble::Missing ? 1 : 2;

            EXPECT_EQ(expected.result, c.run(image.handle()));
            ASSERT_EQ(later + 1, image.count());
            EXPECT_FALSE(Same(*untouched, image.page(0))) << "the first page is always done";
            EXPECT_EQ(!expected.laterPageDone, Same(*untouched, image.page(later)));
            if (trouble == Trouble::InUse) {
                EXPECT_TRUE(Same(*untouched, image.page(1))) << "a page with a device context is never changed";
                image.page(1).dc = nullptr;
            }
            if (trouble == Trouble::NoPixels) {
                EXPECT_FALSE(image.page(1).HasPixels());
            }
        }
}

}  // namespace
