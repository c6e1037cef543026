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
    // The image starts empty and is known by its handle alone. The object owns that handle, which
    // is why it cannot be copied: two copies would remove the same image twice.
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    std::int32_t count() const { return image().PageCount(); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    // The image takes over the page on insertion, so the pointer is released afterwards and must
    // not delete it. The reference is taken first, because the pointer is empty by then.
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
        // A source index says the page comes from the image's file. The image was created empty
        // and has no such file, so the decoding cannot succeed.
        page->sourceIndex = 0;
        Add(std::move(page));
    }
    // Unlike the undecodable page this one names no source page. It can be had from the image, but
    // has neither shape nor pixels.
    void AddWithoutPixels() { Add(std::unique_ptr<Page>(new Page())); }

private:
    tvx::ImageHandle handle_;
};

// A page whose every byte, padding included, comes from the seed.
std::unique_ptr<Page> Random(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    // The pixels are drawn first and the colours after them from the same generator, so format,
    // size and seed together fix the whole page and a test can build it again.
    Lcg rng(seed);
    tvxtest::FillRandom(*page, rng);
    // The four calls stand in a braced list, which is evaluated from left to right, so the bytes
    // land in the same fields on any compiler.
    for (auto& entry : page->colours)
        entry = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                 static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
    // A grey page gets the proper ramp in place of the random colours, so that its value and its
    // shown grey are the same.
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    return page;
}

std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    // The copy has a pixel buffer of its own, so it keeps the earlier state while the library
    // changes the page in the image.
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
    // The expected greys have to be worked out from the old pixels and tables, which the
    // conversion replaces, so copies are taken first.
    const auto rgbBefore = Copy(rgb), paletteBefore = Copy(palette), monoBefore = Copy(mono);

    // The page number -1 stands for all pages of the image, so one call converts the three
    // formats.
    ASSERT_EQ(tvx::kOk, Library().ToGrayscale(image.handle(), -1));
    for (std::int32_t i = 0; i < 3; ++i) {
        const Page& page = image.page(i);
        ASSERT_EQ(tvx::kGray8, page.format) << i;
        EXPECT_EQ(256u, page.header.clrUsed);
        // Multiplying by 0x010101 repeats the level in three bytes, so level 18 expects 0x121212.
        // One comparison thus checks red, green and blue.
        for (int level = 0; level < 256; ++level)
            EXPECT_EQ(level * 0x010101u, (page.colours[level].red << 16 | page.colours[level].green << 8 |
                                          page.colours[level].blue));
    }
    // Fixed-point weights with ten fraction bits. They add up to 1024, so white gives exactly 255,
    // and the shift rounds down: pure red is 78030 >> 10 = 76.
    auto grey = [](const tvx::ColourEntry& c) { return (306u * c.red + 601u * c.green + 117u * c.blue) >> 10; };
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 13; ++x) {
            // Pixels are stored blue, green, red, so p[2] is red and takes the weight 306.
            const std::uint8_t* p = rgbBefore->Row(y) + 3 * x;
            EXPECT_EQ((306u * p[2] + 601u * p[1] + 117u * p[0]) >> 10, image.page(0).Row(y)[x]);
        }
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(grey(paletteBefore->colours[paletteBefore->Row(y)[x]]), image.page(1).Row(y)[x]);
    // With one colour in use, clear bits take the grey of entry 0. Set bits name entry 1, which is
    // not in use, and become 0 whatever that entry holds.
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
    // Lets 0, 1, 2 and so on allocations through before they fail, until the call succeeds. Each
    // allocation the conversion makes is thus the failing one once, without the test knowing how
    // many there are.
    for (int allowed = 0; allowed < 20 && !succeeded; ++allowed) {
        TestImage image;
        Page& page = image.Add(Random(tvx::kRgb24, 20, 6, 4));
        ASSERT_EQ(tvx::kOk, page.SetName("scan"));
        const auto before = Copy(page);
        tvx::MemFailAfter(allowed);
        const ResultCode result = Library().ToGrayscale(image.handle(), 0);
        // Failing is switched off before any check, since comparing pages allocates memory too.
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
    // Shows that the loop ended with a success and did not run out of its 20 tries with later
    // allocations untested.
    EXPECT_TRUE(succeeded);
}


// The colour a pixel shows, blue | green << 8 | red << 16, through the
// colour table for the indexed formats.
std::uint32_t ShownColour(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    const tvx::ColourEntry* e = nullptr;
    switch (page.format) {
    case tvx::kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    // The leftmost pixel of a byte is its highest bit: pixel 10 is in byte 1 at shift 5.
    case tvx::kMono1: e = &page.colours[(row[x / 8] >> (7 - x % 8)) & 1]; break;
    // Both 8-bit formats go through the table. A grey page therefore shows what its table says,
    // not the bare pixel value.
    default: e = &page.colours[row[x]]; break;
    }
    return e->blue | e->green << 8 | static_cast<std::uint32_t>(e->red) << 16;
}

// The list depends neither on the format nor on the order of the table, so pictures can be
// compared across a conversion that changes both.
std::vector<std::uint32_t> ShownColours(const Page& page) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < page.Height(); ++y)
        for (std::int32_t x = 0; x < page.Width(); ++x) out.push_back(ShownColour(page, x, y));
    return out;
}

// An Rgb24 page whose pixels cycle through the given colours (blue in the
// lowest byte), so every colour occurs when the page is large enough.
std::unique_ptr<Page> Rgb24Of(const std::vector<std::uint32_t>& colours, std::int32_t width = 6,
                              std::int32_t height = 3) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, tvx::kRgb24, width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // The count runs on across rows: with four colours and a width of 6, row 1 starts at
            // colour 6 % 4 = 2. All colours occur once width x height reaches their number, as 30
            // x 10 does for 300.
            const std::uint32_t c = colours[static_cast<std::size_t>(y * width + x) % colours.size()];
            std::uint8_t* p = page->Row(y) + 3 * x;
            // The lowest byte goes first, so 0xFF0000 is stored as 0, 0, 255 and is red.
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    return page;
}

// Red, green, grey and blue: every edit changes such a page.
std::unique_ptr<Page> FewColours() { return Rgb24Of({0xFF0000u, 0x00FF00u, 0x505050u, 0x0000FFu}, 6, 3); }

// An 8-bit page of the format whose pixels cycle through the values.
std::unique_ptr<Page> EightBitOf(std::int32_t format, const std::vector<std::uint8_t>& values, std::int32_t width = 7,
                                 std::int32_t height = 3) {
    // The seed is fixed, so the table and the fill bytes are the same for each page of a given
    // format and size. The loop replaces the pixels, and 256 colours stay in use unless the caller
    // lowers the count.
    auto page = Random(format, width, height, 77);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            page->Row(y)[x] = values[static_cast<std::size_t>(y * width + x) % values.size()];
    return page;
}

// The host's progress: every call recorded, a refusal at a chosen call.
struct Host {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    std::size_t refuseAt = 0;  // 1-based; 0 never
    static std::int32_t TVX_STDCALL Progress(std::int32_t phase, std::uint32_t value, void* user) {
        auto* host = static_cast<Host*>(user);
        host->calls.emplace_back(phase, value);
        // The call is counted before the comparison, so 1 refuses the first call. The count is
        // never 0 here, which makes 0 mean no refusal.
        return host->calls.size() == host->refuseAt ? 0 : 1;
    }
};

// ---- What each call does with a page in trouble ------------------------

enum class Trouble { Missing, NoPixels, InUse };
const char* Name(Trouble t) {
    return t == Trouble::Missing ? "missing" : t == Trouble::NoPixels ? "no pixels" : "in use";
}

struct Expected {
    ResultCode result;
    // Needed beside the result, because a call can report a failure and still have gone on to the
    // later page, as swapping and inverting do for a missing page.
    bool laterPageDone;  // the walk went on to the page after the troubled one
};

struct TroubleCase {
    const char* call;
    // Runs the call over every page; `target` takes the split's pages.
    std::function<ResultCode(tvx::ImageHandle image, tvx::ImageHandle target)> run;
    // What is expected for a page that cannot be decoded, one without pixels and one with a device
    // context, in this order.
    Expected missing, noPixels, inUse;
};

TEST(ColourEditCalls, PagesInTroubleAreSkippedOrGoneOverOrStopTheWalk) {
    const Expected stop{tvx::Failed, false};
    const Expected done{tvx::kOk, true};
    // The result 4 for minimizing is no error code but the number of colours on the last page,
    // since FewColours has four. Results that are not kOk can therefore still be successes.
    const TroubleCase cases[] = {
        {"ToGrayscale", [](tvx::ImageHandle h, tvx::ImageHandle) { return Library().ToGrayscale(h, -1); }, stop, stop,
         done},
        {"MinimizeMemoryUsage", [](tvx::ImageHandle h, tvx::ImageHandle) { return Library().MinimizeMemoryUsage(h, -1); },
         stop, stop, {4, true}},
        {"SwapColors", [](tvx::ImageHandle h, tvx::ImageHandle) { return Library().SwapColors(h, -1, 2); },
         {tvx::Failed, true}, done, done},
        {"Invert", [](tvx::ImageHandle h, tvx::ImageHandle) { return Library().Invert(h, -1); }, {tvx::Failed, true},
         done, done},
        {"ReplaceColor",
         [](tvx::ImageHandle h, tvx::ImageHandle) {
             // These colours have red in the lowest byte, the reverse of the values given to
             // FewColours. The call thus turns red, there written 0xFF0000, into blue.
             return Library().ReplaceColor(h, -1, tvx::WindowsColour(0x0000FFu), tvx::WindowsColour(0xFF0000u));
         },
         stop, done, done},
        {"SplitColorChannels",
         [](tvx::ImageHandle h, tvx::ImageHandle target) { return Library().SplitColorChannels(h, -1, 0, target, 0); },
         stop, stop, done},
    };
    for (const TroubleCase& c : cases)
        for (Trouble trouble : {Trouble::Missing, Trouble::NoPixels, Trouble::InUse}) {
            SCOPED_TRACE(std::string(c.call) + ", " + Name(trouble));
            const Expected& expected =
                trouble == Trouble::Missing ? c.missing : trouble == Trouble::NoPixels ? c.noPixels : c.inUse;
            // Splitting adds pages to the target and leaves its source alone, so its success is
            // read from the target's page count and not from changed pixels.
            const bool split = std::string(c.call) == "SplitColorChannels";
            TestImage image, target;
            image.Add(FewColours());
            switch (trouble) {
            case Trouble::Missing: image.AddUndecodable(); break;
            case Trouble::NoPixels: image.AddWithoutPixels(); break;
            // A device context that is not null marks the page as in use. The value stands for no
            // real one, so it has to be cleared again before the image is removed.
            case Trouble::InUse: image.Add(FewColours()).dc = reinterpret_cast<void*>(0x1000); break;
            }
            image.Add(FewColours());
            // Built anew and not copied: FewColours gives the same page each time, so this also
            // serves as the earlier state of all the FewColours pages in the image.
            const auto untouched = FewColours();
            // A page that cannot be decoded leaves the image: the page after
            // it moves down by one.
            const std::int32_t later = trouble == Trouble::Missing ? 1 : 2;

            Host host;
            ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
            EXPECT_EQ(expected.result, c.run(image.handle(), target.handle()));
            ASSERT_FALSE(host.calls.empty());
            // The last progress call tells how the whole call ended: phase 4 for a failure, 3 for
            // a completed run.
            EXPECT_EQ(tvx::IsFailure(expected.result) ? 4 : 3, host.calls.back().first);
            // Three pages were added. Two are left when the missing one was dropped, which is
            // later + 1 = 2; otherwise all three remain.
            ASSERT_EQ(later + 1, image.count());
            if (split) {
                // One target is given, so a source page that is split adds one page. The first and
                // the last make two, the page in trouble adds none, and a walk that stops there
                // leaves one.
                EXPECT_EQ(expected.laterPageDone ? 2 : 1, target.count());
                EXPECT_TRUE(Same(*untouched, image.page(later)));
            } else {
                EXPECT_FALSE(Same(*untouched, image.page(0))) << "the first page is always done";
                // If the walk went on, the later page must have changed; if it stopped, it must be
                // as it was. Comparing the two truth values checks both cases.
                EXPECT_EQ(!expected.laterPageDone, Same(*untouched, image.page(later)));
            }
            if (trouble == Trouble::InUse) {
                EXPECT_TRUE(Same(*untouched, image.page(1))) << "a page with a device context is never changed";
                image.page(1).dc = nullptr;
            }
            if (trouble == Trouble::NoPixels) {
                EXPECT_FALSE(image.page(1).HasPixels());
            }
        }
}

TEST(ColourEditCalls, QueriesOfPagesInTrouble) {
    struct Case {
        const char* call;
        std::function<ResultCode(tvx::ImageHandle)> run;
        ResultCode missing, noPixels, inUse, allFine;
    };
    // The same trouble is answered differently: a page with a device context makes the grey query
    // answer 0, while counting colours reports PageInUse.
    const Case cases[] = {
        // The walk reaches the troubled page: every page before it is grey.
        {"IsImageGrayscale", [](tvx::ImageHandle h) { return Library().IsImageGrayscale(h, -1); }, tvx::Failed, 0, 0, 1},
        {"CountColors", [](tvx::ImageHandle h) { return Library().CountColors(h, 1); }, tvx::Failed, 0, tvx::PageInUse,
         2},
    };
    for (const Case& c : cases)
        for (int trouble = 0; trouble < 4; ++trouble) {
            SCOPED_TRACE(std::string(c.call) + " " + std::to_string(trouble));
            TestImage image;
            // The first page is grey, so the grey query over the range is not settled here and has
            // to look at the page in trouble.
            image.Add(Rgb24Of({0x000000u, 0x808080u}));
            switch (trouble) {
            case 0: image.AddUndecodable(); break;
            case 1: image.AddWithoutPixels(); break;
            case 2: image.Add(Rgb24Of({0x101010u, 0x202020u})).dc = reinterpret_cast<void*>(0x1000); break;
            // The case without trouble: a page of two greys, which gives 1 for the grey query and
            // 2 for the colour count.
            default: image.Add(Rgb24Of({0x101010u, 0x202020u})); break;
            }
            image.Add(Rgb24Of({0x303030u}));
            const ResultCode expected = trouble == 0 ? c.missing : trouble == 1 ? c.noPixels : trouble == 2 ? c.inUse : c.allFine;
            EXPECT_EQ(expected, c.run(image.handle()));
            if (trouble == 2) image.page(1).dc = nullptr;
        }
}

TEST(ColourEditCalls, ARangeOverAnImageWithoutPagesFails) {
    TestImage image, target;
    // A range with no page in it is a failure, for the query as for the edits, and not a success
    // with nothing to do.
    EXPECT_EQ(tvx::Failed, Library().IsImageGrayscale(image.handle(), -1));
    EXPECT_EQ(tvx::Failed, Library().ToGrayscale(image.handle(), -1));
    EXPECT_EQ(tvx::Failed, Library().MinimizeMemoryUsage(image.handle(), -1));
    EXPECT_EQ(tvx::Failed, Library().SwapColors(image.handle(), -1, 7));
    EXPECT_EQ(tvx::Failed, Library().Invert(image.handle(), -1));
    EXPECT_EQ(tvx::Failed,
              Library().ReplaceColor(image.handle(), -1, tvx::WindowsColour(0), tvx::WindowsColour(0)));
    EXPECT_EQ(tvx::Failed, Library().SplitColorChannels(image.handle(), -1, target.handle(), 0, 0));
    EXPECT_EQ(0, target.count());
    // Counting takes one page, never a range.
    EXPECT_EQ(tvx::InvalidArgument, Library().CountColors(image.handle(), -1));
}

// ---- TVX_IsImageGrayscale ----------------------------------------------

TEST(IsImageGrayscaleCall, TablesInUseOrPixelsDecide) {
    struct Case {
        const char* what;
        // A function and not a page, because the image takes over each page it is given and the
        // case needs the same page twice.
        std::function<std::unique_ptr<Page>()> make;
        ResultCode grey;
    };
    const Case cases[] = {
        {"Gray8, whatever its table", [] {
             auto p = Random(tvx::kGray8, 5, 2, 1);
             // One entry of the table is a real colour, yet the answer stays 1: for this format
             // the table is not consulted.
             p->colours[3] = tvx::ColourEntry{1, 2, 3, 0};
             return p;
         }, 1},
        {"Palette8 grey in use, colour beyond", [] {
             auto p = EightBitOf(tvx::kPalette8, {0, 1});
             // Entries from 2 on hold random colours. They are not in use and must not count
             // against the page.
             p->header.clrUsed = 2;
             p->colours[0] = tvx::ColourEntry{9, 9, 9, 0};
             p->colours[1] = tvx::ColourEntry{200, 200, 200, 7};
             return p;
         }, 1},
        {"Palette8 colour in use but unused by pixels", [] {
             auto p = EightBitOf(tvx::kPalette8, {0});
             p->header.clrUsed = 2;
             p->colours[0] = tvx::ColourEntry{9, 9, 9, 0};
             // Green differs from blue and red by one. No pixel uses this entry, but it is within
             // the count in use, and that is enough for the answer 0.
             p->colours[1] = tvx::ColourEntry{200, 201, 200, 0};
             return p;
         }, 0},
        {"Palette8 of no colours", [] {
             auto p = EightBitOf(tvx::kPalette8, {0});
             // With no entry in use there is none that could fail to be grey, so the answer is 1.
             p->header.clrUsed = 0;
             return p;
         }, 1},
        {"Mono1 black and white", [] {
             auto p = Random(tvx::kMono1, 9, 2, 2);
             p->colours[0] = tvx::ColourEntry{0, 0, 0, 0};
             p->colours[1] = tvx::ColourEntry{255, 255, 255, 0};
             return p;
         }, 1},
        {"Rgb24 greys, padding random", [] {
             auto p = Rgb24Of({0x000000u, 0x7F7F7Fu, 0xFFFFFFu}, 5, 3);
             // Five pixels take 15 bytes of a 16-byte row, so byte 15 is fill. Reading it as part
             // of a pixel would spoil the answer.
             for (std::int32_t y = 0; y < 3; ++y) std::memset(p->Row(y) + 15, 0x5A, 1);
             return p;
         }, 1},
        {"Rgb24 one colour in the last pixel", [] {
             auto p = Rgb24Of({0x404040u}, 5, 3);
             // Byte 14 is the red of pixel 4 in the last row. It is off by one, so the scan has to
             // reach the very last byte and allow no tolerance.
             p->Row(2)[14] = 0x41;
             return p;
         }, 0},
    };
    for (const Case& c : cases) {
        TestImage image;
        image.Add(c.make());
        EXPECT_EQ(c.grey, Library().IsImageGrayscale(image.handle(), 0)) << c.what;
        // In a range, one page that is not grey decides.
        image.Add(c.make());
        // A coloured page at the end turns the answer for the range into 0 even when the two pages
        // before it are grey.
        image.Add(Rgb24Of({0x010203u}));
        EXPECT_EQ(0, Library().IsImageGrayscale(image.handle(), -1)) << c.what;
        EXPECT_EQ(c.grey, Library().IsImageGrayscale(image.handle(), 1)) << c.what;
    }
}

// ---- TVX_MinimizeMemoryUsage -------------------------------------------

std::vector<std::uint32_t> ManyColours(std::uint32_t n) {
    std::vector<std::uint32_t> colours;
    // The colours stay distinct although a pixel keeps just 24 bits and the products outgrow them
    // from i = 254 on. The factor is odd, and multiplying by an odd number never maps two values
    // to the same low 24 bits.
    for (std::uint32_t i = 0; i < n; ++i) colours.push_back(i * 0x010307u);
    return colours;
}

TEST(MinimizeMemoryUsageCall, EachPageTakesTheSmallestFormatOfItsColours) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Page>()> make;
        std::int32_t format;  // afterwards
        std::uint32_t used;   // colours in use afterwards
        // The number of colours when the page ends up with a reduced or palette format, and 0 when
        // it has too many to gain anything.
        ResultCode result;
        // False for the pages whose entries are all kept: nothing is dropped, so their random
        // table stays in its old order.
        bool sorted = true;   // the table is ordered by grey level afterwards
    };
    const Case cases[] = {
        {"Rgb24 of 3 colours", [] { return Rgb24Of({0xFF0000u, 0x0000FFu, 0x00FF00u}); }, tvx::kPalette8, 3, 3},
        {"Rgb24 of 2 colours", [] { return Rgb24Of({0xFFFFFFu, 0x102030u}); }, tvx::kMono1, 2, 2},
        {"Rgb24 of 256 colours", [] { return Rgb24Of(ManyColours(256), 32, 8); }, tvx::kPalette8, 256, 256},
        {"Rgb24 of 300 colours", [] { return Rgb24Of(ManyColours(300), 30, 10); }, tvx::kRgb24, 0, 0},
        {"Gray8 of 5 levels", [] { return EightBitOf(tvx::kGray8, {9, 200, 9, 50, 51, 52}); }, tvx::kPalette8, 5, 5},
        {"Gray8 of 1 level", [] { return EightBitOf(tvx::kGray8, {77}); }, tvx::kMono1, 1, 1},
        {"Gray8 of 256 levels", [] {
             std::vector<std::uint8_t> all;
             // All 256 levels occur, so a palette would save nothing. The page stays grey and the
             // result is 0, unlike the Rgb24 page of 256 colours, which does shrink to a palette.
             for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
             return EightBitOf(tvx::kGray8, all, 16, 16);
         }, tvx::kGray8, 256, 0},
        {"Palette8 using 3 of 256 entries", [] { return EightBitOf(tvx::kPalette8, {40, 3, 200}); }, tvx::kPalette8, 3, 3},
        {"Palette8 using all of 4", [] {
             auto p = EightBitOf(tvx::kPalette8, {0, 1, 2, 3});
             // All four entries in use occur in the pixels, so the table is neither shortened nor
             // sorted, but the result still reports its four colours.
             p->header.clrUsed = 4;
             return p;
         }, tvx::kPalette8, 4, 4, false},
        {"Palette8 using 2 of 9", [] {
             auto p = EightBitOf(tvx::kPalette8, {8, 5});
             // Entries 5 and 8 of the nine in use occur. Two colours fit one bit per pixel, so the
             // page goes on from an 8-bit format to Mono1.
             p->header.clrUsed = 9;
             return p;
         }, tvx::kMono1, 2, 2},
        {"Mono1", [] { return Random(tvx::kMono1, 20, 3, 5); }, tvx::kMono1, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage image;
        Page& page = image.Add(c.make());
        ASSERT_EQ(tvx::kOk, page.SetName("kept"));
        // Taken before the call as shown colours and not as bytes, since the format, the table and
        // the pixel values may all change while the picture must not.
        const std::vector<std::uint32_t> shown = ShownColours(page);
        EXPECT_EQ(c.result, Library().MinimizeMemoryUsage(image.handle(), 0));
        const Page& after = image.page(0);
        EXPECT_EQ(c.format, after.format);
        if (c.format != tvx::kRgb24) {
            EXPECT_EQ(c.used, after.header.clrUsed);
        }
        EXPECT_EQ(shown, ShownColours(after)) << "the picture stays the same";
        EXPECT_STREQ("kept", after.name);
        // Palette entries in ascending grey level.
        if (c.sorted) {
            // Starts at 1 to compare each entry with the one before it, so tables of one colour,
            // and Rgb24 pages with none, compare nothing.
            for (std::uint32_t i = 1; i < after.header.clrUsed && i < 256; ++i)
                EXPECT_LE(tvx::GrayLevel(after.colours[i - 1]), tvx::GrayLevel(after.colours[i])) << i;
        }
    }
}

TEST(MinimizeMemoryUsageCall, TheResultIsThatOfTheLastPageLookedAt) {
    TestImage image;
    image.Add(Rgb24Of({0xFF0000u, 0x0000FFu, 0x00FF00u}));
    image.Add(Rgb24Of(ManyColours(300), 30, 10));
    // The first page has 3 colours and the second too many to reduce. The expected result for the
    // range is 3, although the second page alone gives 0.
    EXPECT_EQ(3, Library().MinimizeMemoryUsage(image.handle(), -1));
    // A page with a device context is skipped and leaves the result alone.
    image.page(0).dc = reinterpret_cast<void*>(0x1000);
    // With the first page skipped the 300 colours of the second decide, and they give 0.
    EXPECT_EQ(0, Library().MinimizeMemoryUsage(image.handle(), -1));
    image.page(0).dc = nullptr;
}

TEST(MinimizeMemoryUsageCall, AColourSetThatCannotBeAllocatedIsAFailureNotNoColours) {
    TestImage image;
    image.Add(Rgb24Of({0xFF0000u, 0x0000FFu, 0x00FF00u}));
    // With 0 the very first allocation fails, which here is one the colour count needs. The answer
    // must be OutOfMemory, because 0 would read as a count.
    tvx::MemFailAfter(0);
    EXPECT_EQ(tvx::OutOfMemory, Library().CountColors(image.handle(), 0));
    tvx::MemFailAfter(-1);
    EXPECT_EQ(3, Library().CountColors(image.handle(), 0));
    // Minimizing under every failing allocation: taking a failed count for 0
    // colours would make a Mono1 page of three colours fail otherwise.
    const auto before = Copy(image.page(0));
    bool succeeded = false;
    for (int allowed = 0; allowed < 40 && !succeeded; ++allowed) {
        tvx::MemFailAfter(allowed);
        const ResultCode result = Library().MinimizeMemoryUsage(image.handle(), 0);
        tvx::MemFailAfter(-1);
        // Success is the colour count 3 and not kOk, so the loop ends there.
        if (result == 3) {
            succeeded = true;
            EXPECT_EQ(tvx::kPalette8, image.page(0).format);
        } else {
            EXPECT_EQ(tvx::OutOfMemory, result) << allowed;
            // The failed attempt must leave the page byte for byte as it was, which also lets the
            // next round start from the same page.
            EXPECT_TRUE(Same(*before, image.page(0))) << allowed;
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(MinimizeMemoryUsageCall, FailingAllocationsAndRefusalsLeaveWholePages) {
    // Every allocation that can fail, then every progress call refused: the
    // page ends as it was or fully minimized, and shows the same picture.
    for (int round = 0; round < 2; ++round)
        for (std::size_t n = 0; n < 40; ++n) {
            // A new image for each step, since a successful run leaves a Mono1 page on which later
            // steps would test a different path.
            TestImage image;
            image.Add(Rgb24Of({0xFFFFFFu, 0x102030u}));
            const auto shown = ShownColours(image.page(0));
            Host host;
            ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
            if (round == 0) tvx::MemFailAfter(static_cast<int>(n));
            // The refused call is counted from 1 and 0 means none, so n + 1 makes the first step
            // refuse the first call.
            if (round == 1) host.refuseAt = n + 1;
            const ResultCode result = Library().MinimizeMemoryUsage(image.handle(), 0);
            tvx::MemFailAfter(-1);
            const Page& page = image.page(0);
            EXPECT_EQ(shown, ShownColours(page)) << round << " " << n;
            // Once n exceeds the number of allocations or progress calls, nothing fails any more
            // and the result is the count of the two colours.
            if (result == 2) {
                EXPECT_EQ(tvx::kMono1, page.format);
            } else {
                EXPECT_EQ(round == 0 ? tvx::OutOfMemory : tvx::Cancelled, result) << n;
                // A scratch page that cannot be had fails before any report.
                if (!host.calls.empty()) {
                    EXPECT_EQ(4, host.calls.back().first);
                }
            }
        }
}

// ---- TVX_SwapColors and TVX_Invert -------------------------------------

TEST(SwapColorsCall, PixelsOrEveryTableEntryArePermuted) {
    TestImage image;
    Page& rgb = image.Add(Random(tvx::kRgb24, 5, 2, 11));
    Page& palette = image.Add(Random(tvx::kPalette8, 5, 2, 12));
    // Three entries in use, while the check below expects all 256 to be swapped. A swap that
    // stopped at the count would be caught at entry 3.
    palette.header.clrUsed = 3;
    Page& mono = image.Add(Random(tvx::kMono1, 5, 2, 13));
    Page& grey = image.Add(Random(tvx::kGray8, 5, 2, 14));
    std::vector<std::unique_ptr<Page>> before;
    for (std::int32_t i = 0; i < 4; ++i) before.push_back(Copy(image.page(i)));

    // Unknown codes change nothing and succeed.
    for (std::int32_t code : {0, 6, -1}) {
        EXPECT_EQ(tvx::kOk, Library().SwapColors(image.handle(), -1, code));
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(*before[static_cast<std::size_t>(i)], image.page(i)));
    }
    // Code 2 exchanges blue and red.
    ASSERT_EQ(tvx::kOk, Library().SwapColors(image.handle(), -1, 2));
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            const std::uint8_t *was = before[0]->Row(y) + 3 * x, *now = rgb.Row(y) + 3 * x;
            EXPECT_EQ(was[2], now[0]);
            EXPECT_EQ(was[1], now[1]);
            EXPECT_EQ(was[0], now[2]);
        }
    for (int i = 0; i < 256; ++i) {
        // Palette8: all 256 entries, whatever the count in use; Mono1: two.
        const tvx::ColourEntry& was = before[1]->colours[i];
        EXPECT_EQ(was.blue, palette.colours[i].red) << i;
        EXPECT_EQ(was.red, palette.colours[i].blue) << i;
        // The fourth byte is no colour and must stay in place when blue and red change sides.
        EXPECT_EQ(was.reserved, palette.colours[i].reserved) << i;
        const tvx::ColourEntry& monoWas = before[2]->colours[i];
        // Entries 0 and 1 have their red taken from the old blue. From entry 2 on the old red is
        // expected, so the rest of the table is untouched.
        EXPECT_EQ(i < 2 ? monoWas.blue : monoWas.red, mono.colours[i].red) << i;
    }
    // The table carries the change for indexed pages; renumbering the pixels as well would alter
    // the picture a second time.
    EXPECT_EQ(0, std::memcmp(before[1]->bits, palette.bits, static_cast<std::size_t>(palette.imageSize)));
    EXPECT_TRUE(Same(*before[3], grey));
}

TEST(InvertCall, TablesInUseOrEveryByteAndTwiceRestores) {
    TestImage image;
    Page& palette = image.Add(Random(tvx::kPalette8, 6, 2, 21));
    palette.header.clrUsed = 5;
    // Set to 0 so that the check for 255 below shows that inversion flips the reserved byte
    // together with the three colours.
    for (auto& entry : palette.colours) entry.reserved = 0;
    image.Add(Random(tvx::kRgb24, 7, 3, 22));
    image.Add(Random(tvx::kGray8, 9, 2, 23));
    image.Add(Random(tvx::kMono1, 9, 2, 24));
    std::vector<std::unique_ptr<Page>> before;
    for (std::int32_t i = 0; i < 4; ++i) before.push_back(Copy(image.page(i)));

    ASSERT_EQ(tvx::kOk, Library().Invert(image.handle(), -1));
    for (int i = 0; i < 256; ++i) {
        const tvx::ColourEntry &was = before[0]->colours[i], &now = palette.colours[i];
        // Inversion stops at the count in use, unlike the swap of channels: entries 0 to 4 are
        // inverted and the other 251 keep all four bytes.
        if (i < 5) {
            EXPECT_EQ(255 - was.red, now.red);
            EXPECT_EQ(255, now.reserved);
        } else {
            EXPECT_EQ(0, std::memcmp(&was, &now, 4)) << i;
        }
    }
    EXPECT_EQ(0, std::memcmp(before[0]->bits, palette.bits, static_cast<std::size_t>(palette.imageSize)));
    // Pages 1 and 2 are Rgb24 and Gray8, where the pixels are inverted. The loop runs over the
    // whole buffer, fill bytes included. The complement is computed as an int, hence the cast back
    // to a byte.
    for (std::int32_t p : {1, 2})
        for (std::int32_t i = 0; i < image.page(p).imageSize; ++i)
            ASSERT_EQ(static_cast<std::uint8_t>(~before[static_cast<std::size_t>(p)]->bits[i]), image.page(p).bits[i]);

    // A second inversion must restore all four pages byte for byte. This is also the one check
    // made on the Mono1 page.
    ASSERT_EQ(tvx::kOk, Library().Invert(image.handle(), -1));
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_TRUE(Same(*before[static_cast<std::size_t>(i)], image.page(i))) << i;
}

// ---- TVX_ReplaceColor --------------------------------------------------

TEST(ReplaceColorCall, OneEntryOfAPalettePage) {
    const tvx::WindowsColour red(0x0000FFu), blue(0xFF0000u);
    auto palettePage = [] {
        auto p = EightBitOf(tvx::kPalette8, {0, 2, 5});
        // Entries 0 to 5 are in use, so of the three red entries 2 and 5 can be found by colour
        // and 9 cannot.
        p->header.clrUsed = 6;
        for (int i : {2, 5, 9}) p->colours[i] = tvx::ColourEntry{0, 0, 255, static_cast<std::uint8_t>(i)};
        return p;
    };
    {
        // The highest entry in use holding red; entry 9 lies beyond those in use.
        TestImage image;
        image.Add(palettePage());
        const auto before = Copy(image.page(0));
        ASSERT_EQ(tvx::kOk, Library().ReplaceColor(image.handle(), 0, red, blue));
        auto expected = Copy(*before);
        // Entry 5 is found and not entry 2, which holds the same red. Its colour becomes blue,
        // while the reserved byte keeps its 5.
        expected->colours[5] = tvx::ColourEntry{255, 0, 0, 5};
        EXPECT_TRUE(Same(*expected, image.page(0)));
    }
    {
        // Entries named by index: any of the 256, to the colour of another.
        TestImage image;
        image.Add(palettePage());
        const auto before = Copy(image.page(0));
        // A top byte of 1 makes the value a table index and not a colour: entry 9 takes the colour
        // of entry 0. An index may lie beyond the count in use, unlike a colour that is searched
        // for.
        ASSERT_EQ(tvx::kOk, Library().ReplaceColor(image.handle(), 0, tvx::WindowsColour(0x01000009u),
                                                   tvx::WindowsColour(0x01000000u)));
        auto expected = Copy(*before);
        expected->colours[9] = before->colours[0];
        // The three colour bytes are taken over from entry 0, but the reserved byte of the changed
        // entry stays.
        expected->colours[9].reserved = 9;
        EXPECT_TRUE(Same(*expected, image.page(0)));
        // The low byte is the same as in plain red, but the top byte turns it into index 255, the
        // last entry of the table.
        ASSERT_EQ(tvx::kOk, Library().ReplaceColor(image.handle(), 0, tvx::WindowsColour(0x010000FFu), blue));
        EXPECT_EQ(255, image.page(0).colours[255].blue);
        EXPECT_EQ(0, image.page(0).colours[255].red);
    }
    {
        // A colour not in use in the table is refused, nothing changes.
        TestImage image;
        image.Add(palettePage());
        const auto before = Copy(image.page(0));
        EXPECT_EQ(tvx::InvalidArgument, Library().ReplaceColor(image.handle(), 0, tvx::WindowsColour(0x123456u), blue));
        EXPECT_TRUE(Same(*before, image.page(0)));
    }
}

TEST(ReplaceColorCall, GreyPagesBecomePalettePagesAndRgb24RefusesIndices) {
    TestImage image;
    image.Add(EightBitOf(tvx::kGray8, {10, 128, 200}));
    const auto grey = Copy(image.page(0));
    // Plain red does not occur in the grey ramp, so there is nothing to replace. The refusal has
    // to come before the page is turned into a palette page.
    EXPECT_EQ(tvx::InvalidArgument,
              Library().ReplaceColor(image.handle(), 0, tvx::WindowsColour(0x0000FFu), tvx::WindowsColour(0)));
    EXPECT_TRUE(Same(*grey, image.page(0))) << "a refused replacement keeps the grey page";
    ASSERT_EQ(tvx::kOk,
              Library().ReplaceColor(image.handle(), 0, tvx::WindowsColour(0x808080u), tvx::WindowsColour(0x0000FFu)));
    EXPECT_EQ(tvx::kPalette8, image.page(0).format);
    // The pixel bytes are kept, since a grey value works as an index into the ramp. Changing entry
    // 128 of the table is enough to recolour those pixels.
    EXPECT_EQ(0, std::memcmp(grey->bits, image.page(0).bits, static_cast<std::size_t>(grey->imageSize)));
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ((tvx::ColourEntry{0, 0, 255, 0}.red), image.page(0).colours[128].red);
    EXPECT_EQ(0, image.page(0).colours[128].blue);

    TestImage rgb;
    rgb.Add(FewColours());
    const auto before = FewColours();
    for (std::uint32_t from : {0x010000FFu, 0x0000FFu}) {
        // Pairs an index as the source with a plain colour as the target, then the other way
        // round. An Rgb24 page has no table, so an index on either side is refused.
        const std::uint32_t to = from == 0x0000FFu ? 0x01000001u : 0xFF0000u;
        EXPECT_EQ(tvx::InvalidArgument,
                  Library().ReplaceColor(rgb.handle(), 0, tvx::WindowsColour(from), tvx::WindowsColour(to)));
        EXPECT_TRUE(Same(*before, rgb.page(0)));
    }
}

// ---- TVX_SplitColorChannels --------------------------------------------

TEST(SplitColorChannelsCall, TargetsAreLookedUpAndTheRangeIsFixed) {
    TestImage image, green;
    image.Add(FewColours());
    image.Add(FewColours());
    const tvx::ImageHandle removed = Library().CreateEmptyImage();
    // Leaves a handle that was valid once, to be used as an unknown image below.
    ASSERT_EQ(tvx::kOk, Library().RemoveImage(removed));
    // Of the three targets one is 0 and two name no image. With nowhere to put a page the call is
    // refused.
    EXPECT_EQ(tvx::InvalidArgument, Library().SplitColorChannels(image.handle(), 0, 0, removed, 12345));
    // The image has pages 0 and 1, so page 2 is out of range.
    EXPECT_EQ(tvx::InvalidArgument, Library().SplitColorChannels(image.handle(), 2, green.handle(), 0, 0));
    EXPECT_EQ(tvx::InvalidArgument, Library().SplitColorChannels(removed, 0, green.handle(), 0, 0));
    EXPECT_EQ(2, image.count());

    // Unknown targets are left out.
    ASSERT_EQ(tvx::kOk, Library().SplitColorChannels(image.handle(), 1, removed, green.handle(), 0));
    ASSERT_EQ(1, green.count());
    // The pixels start with red and then green, so the green channel holds 0 and then 255.
    EXPECT_EQ(0x00, green.page(0).Row(0)[0]);  // red (blue 0, green 0)
    EXPECT_EQ(0xFF, green.page(0).Row(0)[1]);  // green

    // The image as its own target: each of its pages is split once.
    ASSERT_EQ(tvx::kOk, Library().SplitColorChannels(image.handle(), -1, image.handle(), image.handle(), 0));
    ASSERT_EQ(6, image.count());
    for (std::int32_t i = 2; i < 6; ++i) EXPECT_EQ(tvx::kPalette8, image.page(i).format) << i;
    // The pages of one source are added together, red before green, so pages 2 and 3 come from
    // page 0. Their tables run up to full red and full green.
    EXPECT_EQ(255, image.page(2).colours[255].red);
    EXPECT_EQ(255, image.page(3).colours[255].green);
}

TEST(SplitColorChannelsCall, ACancelledOrFailedPageAddsNothing) {
    for (std::size_t refuseAt = 2; refuseAt < 9; ++refuseAt) {
        TestImage image, red, blue;
        image.Add(FewColours());
        Host host;
        host.refuseAt = refuseAt;
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        const ResultCode result = Library().SplitColorChannels(image.handle(), 0, red.handle(), 0, blue.handle());
        // Refusing a call later than the last one made refuses nothing, so the split completes and
        // both targets get their page.
        if (result == tvx::kOk) {
            EXPECT_EQ(1, red.count());
            EXPECT_EQ(1, blue.count());
        } else {
            EXPECT_EQ(tvx::Cancelled, result) << refuseAt;
            // Both targets must be empty, wherever the cancellation came: a red page finished
            // before the blue one was refused must not be left behind.
            EXPECT_EQ(0, red.count());
            EXPECT_EQ(0, blue.count());
            EXPECT_EQ(4, host.calls.back().first);
        }
    }
    bool succeeded = false;
    for (int allowed = 0; allowed < 30 && !succeeded; ++allowed) {
        TestImage image, red, blue;
        image.Add(EightBitOf(tvx::kPalette8, {1, 2}));
        tvx::MemFailAfter(allowed);
        const ResultCode result =
            Library().SplitColorChannels(image.handle(), 0, red.handle(), image.handle(), blue.handle());
        tvx::MemFailAfter(-1);
        if (result == tvx::kOk) {
            succeeded = true;
            EXPECT_EQ(2, image.count());
        } else {
            EXPECT_EQ(tvx::OutOfMemory, result) << allowed;
            // The three counts together show that the pages are added all or not at all, even when
            // the failing allocation is a late one.
            EXPECT_EQ(1, image.count()) << allowed;
            EXPECT_EQ(red.count(), 0) << allowed;
            EXPECT_EQ(blue.count(), 0) << allowed;
        }
    }
    EXPECT_TRUE(succeeded);
}

}  // namespace
