// Whether a report through a progress function and context can reach a host:
// chains of nested meters ending in a host callback, in a meter without one,
// or in a meter that answers without calling on.
#include <gtest/gtest.h>

#include "frame/progress_meter.h"

namespace {

using tvx::ProgressMeter;
using tvx::ReachesHost;
using tvx::StageCallback;

std::int32_t TVX_STDCALL Host(std::int32_t, std::uint32_t, void*) { return 1; }
std::int32_t TVX_STDCALL Refusing(std::int32_t phase, std::uint32_t, void*) { return phase == 1 ? 0 : 1; }

TEST(ReachesHost, FollowsNestedMetersDownToTheHost) {
    // A plain function is a host of its own.
    EXPECT_TRUE(ReachesHost(&Host, nullptr));

    ProgressMeter silent;  // an image without a progress callback
    silent.Start(nullptr, 1);
    ProgressMeter hosted(&Host, nullptr);
    hosted.Start(nullptr, 1);
    EXPECT_FALSE(ReachesHost(&StageCallback, &silent));
    EXPECT_TRUE(ReachesHost(&StageCallback, &hosted));

    // Nested meters report into the meter above them.
    ProgressMeter overSilent(&StageCallback, &silent), overHosted(&StageCallback, &hosted);
    overSilent.Start(nullptr, 2);
    overHosted.Start(nullptr, 2);
    EXPECT_FALSE(ReachesHost(&StageCallback, &overSilent));
    EXPECT_TRUE(ReachesHost(&StageCallback, &overHosted));
    ProgressMeter third(&StageCallback, &overHosted);
    third.Start(nullptr, 2);
    EXPECT_TRUE(ReachesHost(&StageCallback, &third));

    // Meters that answer without calling on: never started (no stages), or
    // refused once.
    ProgressMeter unstarted(&Host, nullptr);
    EXPECT_FALSE(ReachesHost(&StageCallback, &unstarted));
    ProgressMeter refused(&Refusing, nullptr);
    refused.Start(nullptr, 1);
    EXPECT_FALSE(ReachesHost(&StageCallback, &refused));
    ProgressMeter overRefused(&StageCallback, &refused);
    overRefused.Start(nullptr, 2);
    EXPECT_FALSE(ReachesHost(&StageCallback, &overRefused));

    // A meter that reports into itself does not loop.
    // (as if started: starting it would report into itself for ever).
    ProgressMeter loop;
    loop.callback = &StageCallback;
    loop.user = &loop;
    loop.totalWeight = 1;
    loop.lastResult = 1;
    EXPECT_TRUE(ReachesHost(&StageCallback, &loop));
    // Finished silently: the meters are only looked at.
    for (ProgressMeter* m : {&silent, &hosted, &overSilent, &overHosted, &third, &refused, &overRefused}) m->active = 0;
}

}  // namespace
