// The page-operation frame on its own: which pages a walk hands to the
// operation, in what order, and what it answers for pages in trouble, empty
// selections and pages decoded on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/read/image_source.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page_operation.h"
#include "page_builders.h"

namespace {

using namespace tvx;

// An image of four pages: 0 and 3 ordinary, 1 without pixels, 2 with an
// open device context.
class FourPages : public ::testing::Test {
protected:
    // The gtest ASSERT macros return from SetUp only, and TearDown still runs after that. image_
    // therefore stays null until the handle is known to be good. Each new page is handed over as a
    // raw pointer and is not deleted by the test.
    void SetUp() override {
        handle_ = Library().CreateEmptyImage();
        ASSERT_FALSE(IsFailure(handle_));
        image_ = HandleToImage(handle_);
        for (int i = 0; i < 4; ++i) {
            auto* page = new Page();
            if (i != 1) tvxtest::Shape(*page, kGray8, 2, 2);
            ASSERT_EQ(kOk, image_->InsertPage(i, page));
        }
        // The value only has to be non-null to mark the page as in use; the fixture never follows
        // it.
        image_->PageAt(2)->dc = reinterpret_cast<void*>(0x1000);
    }
    void TearDown() override {
        // image_ is null when SetUp gave up at the handle. Otherwise the made-up context is taken
        // back first, so that RemoveImage does not meet it.
        if (image_) image_->PageAt(2)->dc = nullptr;
        EXPECT_EQ(kOk, Library().RemoveImage(handle_));
    }
    // The pages the operation saw, as digits, and the call's result.
    std::string Walk(std::int32_t page, const PageWalk& walk, ResultCode* result, ResultCode pageResult = kOk) {
        // -1 walks every page and an index of 0 or more selects that one. Every visit answers
        // pageResult, so a value other than kOk shows what a failing page does to the walk.
        std::string seen;
        *result = RunPageOperation(Library(), PageCall{handle_, page, PageRange::OneOrAll}, walk,
                                   [&](Page&, PageVisit& visit) {
                                       // One digit per visit records both the choice and the order
                                       // of pages, which works while indexes stay below 10.
                                       seen += static_cast<char>('0' + visit.index);
                                       return pageResult;
                                   });
        return seen;
    }
    ImageHandle handle_ = 0;
    Image* image_ = nullptr;
};

TEST_F(FourPages, TroubleRulesDecideWhichPagesTheOperationSees) {
    struct Case {
        const char* name;
        WalkOrder order;
        // The two rules act on different pages here: noPixels decides about page 1 and inUse about
        // page 2. Skip leaves a page out without a trace in the result, Continue leaves it out but
        // keeps its code, Pass hands it to the operation, and Stop ends the walk at it.
        PageTrouble noPixels, inUse;
        const char* seen;
        ResultCode result;
    };
    const Case cases[] = {
        {"defaults stop at the page without pixels", WalkOrder::FirstToLast, PageTrouble::Stop, PageTrouble::Skip,
         "0", Failed},
        {"skipping both", WalkOrder::FirstToLast, PageTrouble::Skip, PageTrouble::Skip, "03", kOk},
        {"last to first", WalkOrder::LastToFirst, PageTrouble::Skip, PageTrouble::Skip, "30", kOk},
        {"passing both", WalkOrder::FirstToLast, PageTrouble::Pass, PageTrouble::Pass, "0123", kOk},
        {"a kept trouble is the result at the end", WalkOrder::FirstToLast, PageTrouble::Skip,
         PageTrouble::Continue, "03", PageInUse},
        {"a page in use stops", WalkOrder::LastToFirst, PageTrouble::Skip, PageTrouble::Stop, "3", PageInUse},
    };
    for (const Case& c : cases) {
        // A new PageWalk for each case, so that what the table does not name keeps its default
        // value.
        PageWalk walk;
        walk.order = c.order;
        walk.noPixels = c.noPixels;
        walk.inUse = c.inUse;
        ResultCode result = kOk;
        EXPECT_EQ(c.seen, Walk(-1, walk, &result)) << c.name;
        EXPECT_EQ(c.result, result) << c.name;
    }
    // One page selected: only that page, whatever the order.
    PageWalk walk;
    walk.order = WalkOrder::LastToFirst;
    ResultCode result = kOk;
    // The walk keeps its default trouble rules. Pages 1 and 2 would be in trouble, but they are
    // not selected and so have no say in the result.
    EXPECT_EQ("3", Walk(3, walk, &result));
    EXPECT_EQ(kOk, result);
}

TEST_F(FourPages, AFailingPageEndsTheWalkAndSkippedSelectionsAnswerAllSkipped) {
    PageWalk walk = AttributeWalk();
    ResultCode result = kOk;
    // Page 0 is seen and fails; the digits of later pages would appear here if the walk went on.
    // The operation's own code comes back unchanged.
    EXPECT_EQ("0", Walk(-1, walk, &result, OutOfMemory));
    EXPECT_EQ(OutOfMemory, result);
    // Only troubled pages selected and skipped.
    walk.noPixels = PageTrouble::Skip;
    // The same selection is run with two values of allSkipped, so the answer is shown to come from
    // this field and not from the skipped page.
    walk.allSkipped = kOk;
    EXPECT_EQ("", Walk(1, walk, &result));
    EXPECT_EQ(kOk, result);
    walk.allSkipped = Failed;
    EXPECT_EQ("", Walk(1, walk, &result));
    EXPECT_EQ(Failed, result);
    // The operation may end the walk after its page.
    std::string seen;
    result = RunPageOperation(Library(), PageCall{handle_, -1, PageRange::OneOrAll}, AttributeWalk(),
                              [&](Page&, PageVisit& visit) {
                                  seen += static_cast<char>('0' + visit.index);
                                  // The flag is set during the visit to page 1, whose work still
                                  // counts: its digit is in the string, while pages 2 and 3 are
                                  // not reached. Page 1 has no pixels, so this walk hands such
                                  // pages to the operation.
                                  visit.endWalk = visit.index == 1;
                                  return kOk;
                              });
    EXPECT_EQ("01", seen);
    EXPECT_EQ(kOk, result);
}

TEST(PageOperation, AnEmptySelectionAnswersNoneSelectedAndThePrepareStepComesFirst) {
    const ImageHandle handle = Library().CreateEmptyImage();
    ASSERT_FALSE(IsFailure(handle));
    int visits = 0;
    auto count = [&](Page&, PageVisit&) {
        ++visits;
        return kOk;
    };
    // With no pages at all, the answer depends on the walk: a default PageWalk fails, while
    // AttributeWalk takes it as success. In both cases the operation is not called.
    EXPECT_EQ(Failed, RunPageOperation(Library(), PageCall{handle, -1}, PageWalk{}, count));
    EXPECT_EQ(kOk, RunPageOperation(Library(), PageCall{handle, -1}, AttributeWalk(), count));
    EXPECT_EQ(0, visits);
    // A refused argument check stops before `prepare`; a failing `prepare`
    // stops before the walk.
    bool prepared = false;
    auto prepare = [&] {
        // The flag is raised before the failure is returned, so the test can tell a step that ran
        // and failed from one that did not run.
        prepared = true;
        return OutOfMemory;
    };
    EXPECT_EQ(InvalidArgument, RunPageOperation(Library(), PageCall{handle, -1, PageRange::OneOrAll, false},
                                                PageWalk{}, prepare, count));
    EXPECT_FALSE(prepared);
    // The image is still empty, and this walk answered Failed for it above. Getting OutOfMemory
    // instead shows that prepare runs before the selection is judged.
    EXPECT_EQ(OutOfMemory, RunPageOperation(Library(), PageCall{handle, -1}, PageWalk{}, prepare, count));
    EXPECT_TRUE(prepared);
    Image* image = nullptr;
    EXPECT_EQ(kOk, OpenImageCall(Library(), handle, true, image));
    EXPECT_EQ(HandleToImage(handle), image);
    EXPECT_EQ(InvalidArgument, OpenImageCall(Library(), handle, false, image));
    EXPECT_EQ(kOk, Library().RemoveImage(handle));
    // The same arguments succeeded before the image was removed, so it is the stale handle that is
    // refused.
    EXPECT_EQ(InvalidArgument, OpenImageCall(Library(), handle, true, image));
}

// A pending-page source that decodes by marking the page decoded.
Page* DecodeInPlace(Image& image, std::int32_t index) {
    // Clearing sourceIndex to -1 is all the decoding there is. The page already has its pixels,
    // and the same pointer goes back to the caller.
    Page* page = image.PageAt(index);
    page->sourceIndex = -1;
    return page;
}
void CloseNothing(Image&) {}

TEST(PageOperation, TheVisitTellsWhetherThePageWasDecodedForIt) {
    PendingPageSource fake;
    fake.decode = &DecodeInPlace;
    fake.close = &CloseNothing;
    // The source is installed for the whole process, not for one image, so the test has to put the
    // reading functions back at its end.
    InstallPendingPageSource(fake);
    const ImageHandle handle = Library().CreateEmptyImage();
    ASSERT_FALSE(IsFailure(handle));
    Image* image = HandleToImage(handle);
    for (int i = 0; i < 3; ++i) {
        auto* page = new Page();
        tvxtest::Shape(*page, kGray8, 1, 1);
        // Only page 1 is pending. The 5 refers to no real source, because the fake decode function
        // does not look at it.
        page->sourceIndex = i == 1 ? 5 : -1;
        ASSERT_EQ(kOk, image->InsertPage(i, page));
    }
    std::string decoded;
    EXPECT_EQ(kOk, RunPageOperation(Library(), PageCall{handle, -1}, AttributeWalk(), [&](Page&, PageVisit& visit) {
                  decoded += visit.decoded ? 'd' : '-';
                  return kOk;
              }));
    EXPECT_EQ("-d-", decoded);
    // The image goes while the fake functions are still installed, so closing its source cannot
    // reach the real reading code.
    EXPECT_EQ(kOk, Library().RemoveImage(handle));
    // The library's own reading code again.
    PendingPageSource reading;
    reading.decode = &DecodePendingPage;
    reading.close = &CloseImageSource;
    InstallPendingPageSource(reading);
}

}  // namespace
