// TVX_Rotate, TVX_Flip and TVX_Crop as the library object runs them: pixels,
// attributes, skipped pages, failures and cancellation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "frame/image_library.h"
#include "geometry/geometry_kernels.h"
#include "model/image.h"

namespace {

using geomtest::PixelAt;
using geomtest::RandomPage;
using geomtest::SetPixelAt;
using tvx::Library;
using tvx::Page;
using tvx::ResultCode;

// An image in the library holding the given pages; removed at the end.
class TestImage {
public:
    // The image lives in the library and this object holds just its handle, so the tests go
    // through the same handle-based calls as a user of the library.
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    // A copy would hold the same handle, and both destructors would then remove the same image.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    // Appends the page and hands over its ownership. If the insertion fails, the assertion returns
    // before release(), so the unique_ptr still deletes the page.
    void Add(std::unique_ptr<Page> page) {
        ASSERT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), page.get()));
        page.release();
    }

private:
    tvx::ImageHandle handle_;
};

// Takes a picture of a page for a later comparison. EXPECT is used because the ASSERT macros need
// a function that returns void.
std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &geomtest::GoOn, nullptr));
    return copy;
}

// Format and sizes are compared first, so that memcmp reads a length valid for both buffers. Fill
// bytes count as well; names, fields and colour tables do not.
bool SamePixels(const Page& a, const Page& b) {
    return a.format == b.format && a.Width() == b.Width() && a.Height() == b.Height() && a.imageSize == b.imageSize &&
           std::memcmp(a.bits, b.bits, static_cast<std::size_t>(a.imageSize)) == 0;
}

// The 3 x 2 page a b c / d e f and what each turn makes of it.
std::unique_ptr<Page> ThreeByTwo(std::int32_t format, const std::uint32_t (&v)[6]) {
    auto page = RandomPage(format, 3, 2, 99);
    // Pixels are numbered row by row: number 4 goes to column 1 of row 1, which is e in the
    // picture.
    for (int i = 0; i < 6; ++i) SetPixelAt(*page, i % 3, i / 3, v[i]);
    return page;
}
// The letters are the indices 0 to 5 into v, so the table below can be read as a picture of the
// turned page.
enum { a, b, c, d, e, f };
// Indexed by turn code, then by position in the result, row by row. For turn 0 the source's right
// column (c, f) becomes the top row.
const int kTurned[3][6] = {
    {c, f, b, e, a, d},  // turn 0: rows (c, f), (b, e), (a, d)
    {f, e, d, c, b, a},  // turn 1: rows (f, e, d), (c, b, a)
    {d, a, e, b, f, c},  // turn 2: rows (d, a), (e, b), (f, c)
};

void CheckThreeByTwo(std::int32_t format, const std::uint32_t (&v)[6]) {
    for (std::int32_t turn = 0; turn < 3; ++turn) {
        // A fresh image for each turn, so that the turns do not build on one another.
        TestImage image;
        image.Add(ThreeByTwo(format, v));
        ASSERT_EQ(tvx::kOk, Library().Rotate(image.handle(), 0, turn)) << "turn " << turn;
        const Page& page = image.page(0);
        // A quarter turn of 3 x 2 gives 2 x 3, while a half turn keeps the width of 3. The height
        // follows as 6 / w.
        const std::int32_t w = turn == tvx::kTurnHalf ? 3 : 2;
        ASSERT_EQ(w, page.Width());
        ASSERT_EQ(6 / w, page.Height());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(v[kTurned[turn][i]], PixelAt(page, i % w, i / w))
                << "format " << format << " turn " << turn << " pixel " << i;
    }
}

TEST(Rotate, ThreeByTwoExampleInTheByteFormats) {
    CheckThreeByTwo(tvx::kGray8, {10, 20, 30, 40, 50, 60});
    CheckThreeByTwo(tvx::kPalette8, {1, 2, 3, 4, 5, 6});
    CheckThreeByTwo(tvx::kRgb24, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
}

TEST(Rotate, ThreeByTwoExampleInMono1ForEveryBitPattern) {
    // Six 1-bit pixels have 64 possible contents, so all are tried. Bit i is pixel i: the value 5
    // sets a and c.
    for (std::uint32_t bits = 0; bits < 64; ++bits) {
        std::uint32_t v[6];
        for (int i = 0; i < 6; ++i) v[i] = (bits >> i) & 1;
        CheckThreeByTwo(tvx::kMono1, v);
    }
}

// A quarter turn is made into a separate page, so whatever is not pixels has to be carried over to
// it explicitly.
TEST(Rotate, QuarterTurnKeepsNameFieldsAndColourTable) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24}) {
        TestImage image;
        auto page = RandomPage(format, 40, 25, 3);
        // A count of 200 differs from a full 8-bit table, so a kernel that filled in a default
        // instead of copying would be noticed.
        page->header.clrUsed = format == tvx::kPalette8 ? 200 : page->header.clrUsed;
        ASSERT_EQ(tvx::kOk, page->SetName("scan 1"));
        ASSERT_EQ(tvx::kOk, page->fields.SetInteger(tvx::kTagDpiX, 300));
        ASSERT_EQ(tvx::kOk, page->fields.SetInteger(tvx::kTagDpiY, 150));
        auto before = Copy(*page);
        image.Add(std::move(page));
        ASSERT_EQ(tvx::kOk, Library().Rotate(image.handle(), 0, tvx::kTurnClockwise)) << "format " << format;
        const Page& turned = image.page(0);
        EXPECT_EQ(25, turned.Width());
        EXPECT_STREQ("scan 1", turned.name);
        ASSERT_NE(nullptr, turned.fields.Find(tvx::kTagDpiX));
        // The two resolutions differ on purpose: they stay under their own tags although width and
        // height change places.
        EXPECT_EQ(300u, turned.fields.Find(tvx::kTagDpiX)->value);
        EXPECT_EQ(150u, turned.fields.Find(tvx::kTagDpiY)->value);
        EXPECT_EQ(before->header.clrUsed, turned.header.clrUsed);
        // Compares the whole table, including entries beyond clrUsed.
        EXPECT_EQ(0, std::memcmp(before->colours, turned.colours, sizeof turned.colours));
    }
}

TEST(GeometryCalls, APageWithADeviceContextIsSkipped) {
    // Any non-null value marks the page as in use. The test just stores it and compares it later.
    void* const inUse = reinterpret_cast<void*>(0x1000);
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(call);
        // Both page arguments, one page and -1 for all of them, go through the same four
        // operations. The crop rectangle lies inside the 9 x 7 pages.
        auto run = [call](tvx::ImageHandle handle, std::int32_t page) {
            switch (call) {
            case 0: return Library().Rotate(handle, page, tvx::kTurnAnticlockwise);
            case 1: return Library().Rotate(handle, page, tvx::kTurnHalf);
            case 2: return Library().Flip(handle, page, tvx::kFlipMirror);
            default: return Library().Crop(handle, page, 1, 1, 5, 5);
            }
        };
        TestImage image;
        image.Add(RandomPage(tvx::kGray8, 9, 7, 1));
        image.Add(RandomPage(tvx::kGray8, 9, 7, 2));
        auto first = Copy(image.page(0)), second = Copy(image.page(1));
        image.page(0).dc = inUse;
        // Alone, the page is left as it is and nothing was done: Failed.
        EXPECT_EQ(tvx::Failed, run(image.handle(), 0));
        EXPECT_TRUE(SamePixels(*first, image.page(0)));
        // With every page selected, the others are processed.
        EXPECT_EQ(tvx::kOk, run(image.handle(), -1));
        EXPECT_TRUE(SamePixels(*first, image.page(0)));
        // The result is kOk as soon as one page was processed, so this check is needed to see that
        // it really was the second one.
        EXPECT_FALSE(SamePixels(*second, image.page(1)));
        EXPECT_EQ(inUse, image.page(0).dc);
        // The made-up context is taken away before the TestImage destructor removes the image.
        image.page(0).dc = nullptr;
    }
}

// Repeats each call with room for 0, 1, 2 and more allocations until it succeeds, so every
// allocation on its way gets a turn at being the one that fails.
TEST(GeometryCalls, AllocationFailuresLeaveThePageUnchanged) {
    for (int call = 0; call < 5; ++call)
        for (std::int32_t format : {tvx::kMono1, tvx::kPalette8, tvx::kRgb24}) {
            bool succeeded = false;
            for (int allowed = 0; allowed < 40 && !succeeded; ++allowed) {
                TestImage image;
                // The page, its name and the copy are made before the limit is set, so the
                // allowance is spent by the call alone. A new image each time keeps one failed
                // attempt from affecting the next.
                image.Add(RandomPage(format, 21, 11, 4));
                ASSERT_EQ(tvx::kOk, image.page(0).SetName("page"));
                auto before = Copy(image.page(0));
                tvx::MemFailAfter(allowed);
                ResultCode result = tvx::Failed;
                switch (call) {
                case 0: result = Library().Rotate(image.handle(), 0, tvx::kTurnClockwise); break;
                case 1: result = Library().Rotate(image.handle(), 0, tvx::kTurnHalf); break;
                case 2: result = Library().Flip(image.handle(), 0, tvx::kFlipMirror); break;
                case 3: result = Library().Flip(image.handle(), 0, tvx::kFlipUpsideDown); break;
                default: result = Library().Crop(image.handle(), 0, 3, 2, 10, 5); break;
                }
                tvx::MemFailAfter(-1);
                if (result == tvx::kOk) {
                    succeeded = true;
                } else {
                    ASSERT_EQ(tvx::OutOfMemory, result) << "call " << call << " format " << format;
                    // The in-place half turn is a mirror and then an upside-down
                    // flip; when only the second step fails the page stays mirrored.
                    auto mirrored = Copy(*before);
                    ASSERT_EQ(tvx::kOk, tvx::MirrorRows(*mirrored));
                    EXPECT_TRUE(SamePixels(*before, image.page(0)) ||
                                (call == 1 && SamePixels(*mirrored, image.page(0))))
                        << "call " << call << " allowed " << allowed;
                    // The name must survive a failure too, so a failed call may not have moved it
                    // to the discarded result page.
                    EXPECT_STREQ("page", image.page(0).name);
                }
            }
            // Makes sure that the loop ended with a success. If it had merely run out of its 40
            // attempts, the later allocations would not have been tested.
            EXPECT_TRUE(succeeded) << "call " << call;
        }
}

// A host progress function that cancels at a chosen call (or at the first
// phase-2 report reaching a chosen value).
struct Host {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    // Counted from 0, so 3 refuses the fourth call. The default of -1 matches no call.
    int refuseAtCall = -1;
    // The default lies above the 1000000000 at which the progress scale ends, so it refuses
    // nothing.
    std::uint32_t refuseAtValue = 0xFFFFFFFFu;
    static std::int32_t TVX_STDCALL Progress(std::int32_t phase, std::uint32_t value, void* user) {
        auto* host = static_cast<Host*>(user);
        host->calls.emplace_back(phase, value);
        // The call has already been stored at this point, hence the - 1 to get its index.
        if (static_cast<int>(host->calls.size()) - 1 == host->refuseAtCall) return 0;
        // Reaching or passing the value is enough, since reports come in steps and may skip the
        // exact number. Phases other than 2 are not refused by this rule.
        return phase == 2 && value >= host->refuseAtValue ? 0 : 1;
    }
};

// Rotating by a quarter and cropping write into a separate page that replaces the original at the
// end. Cancelling midway must therefore leave the original as it was.
TEST(GeometryCalls, CancelledInsideACopyingKernelLeavesThePageUnchanged) {
    for (bool crop : {false, true}) {
        TestImage image;
        image.Add(RandomPage(tvx::kRgb24, 30, 20, 5));
        auto before = Copy(image.page(0));
        Host host;
        host.refuseAtCall = 3;  // start, first stage report, one row, then this one
        ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
        const ResultCode result = crop ? Library().Crop(image.handle(), 0, 2, 2, 20, 10)
                                       : Library().Rotate(image.handle(), 0, tvx::kTurnAnticlockwise);
        EXPECT_EQ(tvx::Cancelled, result);
        EXPECT_TRUE(SamePixels(*before, image.page(0)));
        ASSERT_FALSE(host.calls.empty());
        // A cancelled call still closes its reporting: the host gets phase 4 last, after its own
        // refusal, where a completed operation ends with phase 3.
        EXPECT_EQ(4, host.calls.back().first);
    }
}

// The half turn works in place, first mirroring the rows and then swapping them. Cancelling
// between the two steps does not undo the first, so the page is left mirrored and the call says
// Cancelled.
TEST(GeometryCalls, AHalfTurnCancelledBetweenItsStepsStaysMirrored) {
    TestImage image;
    image.Add(RandomPage(tvx::kGray8, 12, 5, 6));
    auto mirrored = Copy(image.page(0));
    ASSERT_EQ(tvx::kOk, tvx::MirrorRows(*mirrored));
    Host host;
    host.refuseAtValue = 500000000u;  // the end of the mirror, half of the page's stage
    ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
    EXPECT_EQ(tvx::Cancelled, Library().Rotate(image.handle(), 0, tvx::kTurnHalf));
    EXPECT_TRUE(SamePixels(*mirrored, image.page(0)));
}

TEST(GeometryCalls, CropClampsEachPageByItsOwnSizeFromTheLastPageDown) {
    TestImage image;
    image.Add(RandomPage(tvx::kGray8, 10, 8, 7));
    image.Add(RandomPage(tvx::kRgb24, 30, 4, 8));
    image.Add(RandomPage(tvx::kMono1, 5, 20, 9));
    // Kept because the crop replaces the pixels that the column check further down needs.
    auto last = Copy(image.page(2));
    Host host;
    ASSERT_EQ(tvx::kOk, Library().SetCallback(image.handle(), &Host::Progress, &host));
    // Page -1 selects all pages, and the 100 x 100 rectangle is larger than any of them, so each
    // page is cut by its own limits.
    ASSERT_EQ(tvx::kOk, Library().Crop(image.handle(), -1, 6, 3, 100, 100));
    // x' = min(6, W - 1), width' = W - x'; y' = min(3, H - 1), height' = H - y'.
    EXPECT_EQ(4, image.page(0).Width());
    EXPECT_EQ(5, image.page(0).Height());
    // Row 3 is the last of four, so a single row is left, with 30 - 6 = 24 columns.
    EXPECT_EQ(24, image.page(1).Width());
    EXPECT_EQ(1, image.page(1).Height());
    // The start column 6 lies beyond the width of 5 and is pulled back to column 4, which leaves
    // one column of 20 - 3 = 17 rows.
    EXPECT_EQ(1, image.page(2).Width());
    EXPECT_EQ(17, image.page(2).Height());
    // Cropping an indexed page can drop unused colours and renumber the rest. The pixel values
    // below can be compared directly because both colours are still in use.
    ASSERT_EQ(2u, image.page(2).header.clrUsed);  // the column holds both indices
    for (std::int32_t y = 0; y < 17; ++y) EXPECT_EQ(PixelAt(*last, 4, y + 3), PixelAt(image.page(2), 0, y));

    // Cancelled after the first page walked, only the last page is cut.
    TestImage second;
    second.Add(RandomPage(tvx::kGray8, 10, 8, 7));
    second.Add(RandomPage(tvx::kGray8, 10, 8, 8));
    Host cancel;
    cancel.refuseAtValue = 500000000u;  // the end of the first page's stage
    ASSERT_EQ(tvx::kOk, Library().SetCallback(second.handle(), &Host::Progress, &cancel));
    EXPECT_EQ(tvx::Cancelled, Library().Crop(second.handle(), -1, 0, 0, 3, 3));
    // The walk goes from the last page down, so page 0 had not been reached when the host refused.
    // Page 1 was finished and keeps its new size: pages already done are not rolled back.
    EXPECT_EQ(10, second.page(0).Width());
    EXPECT_EQ(3, second.page(1).Width());
}

TEST(GeometryCalls, APageThatHoldsNoPixelsFails) {
    TestImage image;
    // A newly constructed page has no pixel buffer, which is different from an allocated page with
    // a height of 0.
    image.Add(std::unique_ptr<Page>(new Page()));
    EXPECT_EQ(tvx::Failed, Library().Rotate(image.handle(), 0, tvx::kTurnAnticlockwise));
    EXPECT_EQ(tvx::Failed, Library().Rotate(image.handle(), 0, tvx::kTurnHalf));
    EXPECT_EQ(tvx::Failed, Library().Flip(image.handle(), -1, tvx::kFlipMirror));
    EXPECT_EQ(tvx::Failed, Library().Crop(image.handle(), 0, 0, 0, 1, 1));
}

TEST(GeometryCalls, CropOfAPageWithoutRowsGivesAnEmptyPage) {
    TestImage image;
    std::unique_ptr<Page> page(new Page());
    // A height of 0 is accepted by the allocation, so this page counts as holding pixels.
    page->SetShape(tvx::kGray8, 8, 0);
    ASSERT_EQ(tvx::kOk, tvx::AllocatePixels(*page));
    image.Add(std::move(page));
    // With no rows to choose from, the start row 5 and height 4 come down to an empty rectangle.
    // The width of 3 fits, so the result is a valid 3 x 0 page.
    EXPECT_EQ(tvx::kOk, Library().Crop(image.handle(), 0, 2, 5, 3, 4));
    EXPECT_EQ(3, image.page(0).Width());
    EXPECT_EQ(0, image.page(0).Height());
}

}  // namespace
