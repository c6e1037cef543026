// The call frame seen from a host: the sync bracket around every access to
// the image list, and progress reported through the image's callback.
#include <gtest/gtest.h>

#include "host_callbacks.h"
#include "tvx_loader.h"

using tvxtest::ProgressRecorder;
using tvxtest::SyncRecorder;
using tvxtest::UserValue;

namespace {

// The hook is set without an image handle, so it would outlive the test that set it and keep
// pointing at a recorder on that test's stack. TearDown clears it, and gtest runs TearDown even
// when an ASSERT has left the test early.
class SyncTest : public ::testing::Test {
protected:
    void TearDown() override { TVX(TVX_SetSync)(nullptr, 0); }
};

// Four image calls run under the hook, and each must leave one 1 and one 2 in the recorder, in
// that order and never nested.
TEST_F(SyncTest, EveryImageMethodIsBracketedByPhaseOneAndTwo) {
    SyncRecorder sync;
    ASSERT_EQ(0, TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync)));
    EXPECT_TRUE(sync.phases.empty()) << "setting the hook does not call it";
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
    // The handle is already dead here. The call fails, yet it still opens and closes the bracket,
    // which gives the fourth pair in the expected list.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPagesCount)(image));
    const std::vector<int32_t> expected = {1, 2, 1, 2, 1, 2, 1, 2};
    EXPECT_EQ(expected, sync.phases);
}

TEST_F(SyncTest, RefusalMakesEveryImageMethodBusyAndTouchesNothing) {
    // Both images are made before the hook is set, since no image could be created once the host
    // refuses.
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 24, 4, 3, 0));
    TVX_RESULT other = TVX(TVX_CreateEmptyImage)();

    SyncRecorder sync;
    sync.answer = 0;
    TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync));
    ProgressRecorder progress;
    // The initialisers run in the order written. TVX_RemoveImage comes last, so the calls before
    // it still had a live image to work on and their busy answers cannot come from a dead handle.
    const TVX_RESULT results[] = {
        TVX(TVX_CreateEmptyImage)(),
        TVX(TVX_CloneImage)(image),
        TVX(TVX_GetPagesCount)(image),
        TVX(TVX_GetPageWidth)(image, 0),
        TVX(TVX_GetPageHeight)(image, 0),
        TVX(TVX_CopyPage)(image, 0, other, 0),
        TVX(TVX_MovePage)(image, 0, other, 0),
        TVX(TVX_RemovePage)(image, 0),
        TVX(TVX_InsertNewPage)(image, 0, 1, 2, 2, 0),
        TVX(TVX_SetCallback)(image, &ProgressRecorder::Callback, UserValue(&progress)),
        TVX(TVX_RemoveImage)(image),
    };
    // The index in the message tells which call went wrong: 0 is TVX_CreateEmptyImage and 10 is
    // TVX_RemoveImage.
    for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
        EXPECT_EQ(TVX_BUSY, results[i]) << "call " << i;
    for (int32_t phase : sync.phases) EXPECT_EQ(1, phase) << "no phase 2 after a refusal";

    // The hook has to go first, or the checks below would be answered busy as well.
    TVX(TVX_SetSync)(nullptr, 0);
    // One page here and none in the other image show that the copy, move, remove and insert did
    // nothing. Width 4 shows that page 0 is still the first one, not the refused page of width 2.
    EXPECT_EQ(1, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(other));
    EXPECT_EQ(4, TVX(TVX_GetPageWidth)(image, 0));
    // Inserting a page reports progress when the image has a callback, so this insert is the probe
    // for the empty log checked next.
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, 0, 1, 2, 2, 0));
    EXPECT_TRUE(progress.calls.empty()) << "the refused SetCallback stored nothing";
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(other));
}

// Consent is not a matter of sign: -1 lets the calls run, where 0 in the test above refused them.
TEST_F(SyncTest, NegativeAnswerDoesNotRefuse) {
    SyncRecorder sync;
    sync.answer = -1;
    TVX(TVX_SetSync)(&SyncRecorder::Callback, UserValue(&sync));
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(image));
    EXPECT_EQ(0, TVX(TVX_RemoveImage)(image));
}

// The pages are 5, 6 and 7 pixels wide, yet each gets the same third of 999999999, so a page's
// share does not depend on its size. Page -1 as the source means every page, and -1 as the target
// position appends.
TEST(Progress, CopyOfThreePagesReportsEqualThirds) {
    TVX_RESULT source = TVX(TVX_CreateEmptyImage)();
    TVX_RESULT target = TVX(TVX_CreateEmptyImage)();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, TVX(TVX_InsertNewPage)(source, -1, 8, 5 + i, 5, 0));
    ProgressRecorder progress;
    ASSERT_EQ(0, TVX(TVX_SetCallback)(source, &ProgressRecorder::Callback, UserValue(&progress)));
    ASSERT_EQ(0, TVX(TVX_CopyPage)(source, -1, target, -1));

    // Each page copy is one stage of one step: its start is reported as 0,
    // then the steps from the stage's base, then the stage's end.
    std::vector<std::pair<int32_t, uint32_t>> expected = {{1, 999999999u}};
    // For k = 1 the four reports are 0, 333333333, 666666666 and 666666666. The last two are equal
    // because the stage has a single step, whose end is also the end of the stage.
    for (uint32_t k = 0; k < 3; ++k) {
        expected.push_back({2, 0u});
        expected.push_back({2, 333333333u * k});
        expected.push_back({2, 333333333u * k + 333333333u});
        expected.push_back({2, 333333333u * (k + 1)});
    }
    expected.push_back({3, 999999999u});
    EXPECT_EQ(expected, progress.calls);
    EXPECT_EQ(3, TVX(TVX_GetPagesCount)(target));
    TVX(TVX_RemoveImage)(source);
    TVX(TVX_RemoveImage)(target);
}

TEST(Progress, CancelAtStartRunsNoKernelAndReportsPhaseFour) {
    TVX_RESULT source = TVX(TVX_CreateEmptyImage)();
    TVX_RESULT target = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(source, -1, 24, 3, 3, 0));
    ProgressRecorder progress;
    progress.cancelAt = 0;
    TVX(TVX_SetCallback)(source, &ProgressRecorder::Callback, UserValue(&progress));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_CopyPage)(source, 0, target, 0));
    // The start is call 0 and is refused, so only the phase 4 report follows it. No phase 2
    // appears, which means no page work began.
    ASSERT_EQ(2u, progress.calls.size());
    EXPECT_EQ(1, progress.calls[0].first);
    EXPECT_EQ(4, progress.calls[1].first);
    EXPECT_EQ(0, TVX(TVX_GetPagesCount)(target));

    // Cleared so that the count of phase 4 below covers the clone alone.
    progress.calls.clear();
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_CloneImage)(source)) << "a cancelled clone is not added";
    EXPECT_EQ(1u, progress.Count(4));
    TVX(TVX_RemoveImage)(source);
    TVX(TVX_RemoveImage)(target);
}

TEST(Progress, CancelInsideACopyKeepsPagesDoneAndStopsCalling) {
    TVX_RESULT source = TVX(TVX_CreateEmptyImage)();
    TVX_RESULT target = TVX(TVX_CreateEmptyImage)();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, TVX(TVX_InsertNewPage)(source, -1, 1, 8, 8, 0));
    ProgressRecorder progress;
    progress.cancelAt = 6;  // answers 0 to the first step report of the second page copied
    TVX(TVX_SetCallback)(source, &ProgressRecorder::Callback, UserValue(&progress));
    EXPECT_EQ(TVX_CANCELLED, TVX(TVX_CopyPage)(source, -1, target, 0));
    EXPECT_EQ(1, TVX(TVX_GetPagesCount)(target)) << "the first copy stays";
    // One start, four reports for the first page, two for the second up to the refused call 6, and
    // the closing phase 4 make 8.
    ASSERT_EQ(8u, progress.calls.size()) << "no host call between the refusal and phase 4";
    EXPECT_EQ(4, progress.calls.back().first);
    TVX(TVX_RemoveImage)(source);
    TVX(TVX_RemoveImage)(target);
}

// The insert is made twice, with the callback set and then with null, so the silence of the second
// can only come from the null callback.
TEST(Progress, SetCallbackChecksTheHandleAndAcceptsNull) {
    TVX_RESULT image = TVX(TVX_CreateEmptyImage)();
    ProgressRecorder progress;
    EXPECT_EQ(0, TVX(TVX_SetCallback)(image, &ProgressRecorder::Callback, UserValue(&progress)));
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 24, 2, 2, 0));
    EXPECT_FALSE(progress.calls.empty());
    progress.calls.clear();
    EXPECT_EQ(0, TVX(TVX_SetCallback)(image, nullptr, 0));
    EXPECT_EQ(0, TVX(TVX_InsertNewPage)(image, -1, 24, 2, 2, 0));
    EXPECT_TRUE(progress.calls.empty()) << "a null callback silences progress";
    TVX(TVX_RemoveImage)(image);
    // The callback is a valid one, so the error comes from the removed handle.
    EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_SetCallback)(image, &ProgressRecorder::Callback, 0));
}

}  // namespace
