// The focus timer's operations; end times are written into the record, not waited for.
#include <gtest/gtest.h>

#include <mutex>

#include "state/activity_choice.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "views/view_rules.h"

namespace {

// Returns a copy, so the lock is released before a test looks at the values.
FocusTimerState Timer() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().timer;
}

// Runs the change under the lock, on the shared record itself.
template <class Change>
void Edit(Change change) {
    std::lock_guard guard(LiveStateMutex);
    change(SharedLiveState().timer);
}

// One UI frame at `now`; true when the period ended in it.
bool Frame(double now) {
    std::lock_guard guard(LiveStateMutex);
    FrameSnapshot copy;
    return StepLiveState(SharedLiveState(), copy, now);
}

// The record outlives a single test, so it is reset on both sides: no test sees an earlier period,
// and none leaves one running.
class FocusTimer : public ::testing::Test {
protected:
    void SetUp() override { Edit([](FocusTimerState& t) { t = {}; }); }
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(FocusTimer, StartAndReplace) {
    // The clock is read before and after the start, which brackets the end time without assuming
    // how long the call takes.
    const double before = SecondsSinceStart();
    StartFocusTimer(25, false);
    FocusTimerState t = Timer();
    EXPECT_TRUE(t.active && t.running);
    EXPECT_FALSE(t.isBreak || t.done);
    EXPECT_EQ(t.totalSeconds, 1500);
    EXPECT_GE(t.endTime, before + 1500);
    EXPECT_LE(t.endTime, SecondsSinceStart() + 1500);

    // A break replaces a running focus period; a showing banner ends at once.
    Edit([](FocusTimerState& s) { s.done = true; s.doneUntil = 1e9; s.remaining = 7; });
    StartFocusTimer(5, true);
    t = Timer();
    EXPECT_TRUE(t.active && t.running && t.isBreak);
    EXPECT_FALSE(t.done);
    EXPECT_EQ(t.totalSeconds, 300);
    EXPECT_EQ(t.remaining, 0);
    EXPECT_NEAR(TimerProgress(t, SecondsSinceStart()), 0.0f, 0.01f);
}

TEST_F(FocusTimer, PauseKeepsTheRestAndResumeCountsOnFromNow) {
    StartFocusTimer(25, false);
    // With 0.4 s left, the pause must store a rest between 0 and 0.4. Reading it 100 s later still
    // gives 0:01, because a paused timer counts from the stored rest and not from its end time.
    Edit([](FocusTimerState& t) { t.endTime = SecondsSinceStart() + 0.4; });
    ToggleFocusTimerPause();
    FocusTimerState t = Timer();
    EXPECT_TRUE(t.active);
    EXPECT_FALSE(t.running);
    EXPECT_GT(t.remaining, 0.0);
    EXPECT_LE(t.remaining, 0.4);
    EXPECT_EQ(TimerText(TimerRemaining(t, SecondsSinceStart() + 100)), L"0:01");  // rounded up, clock stands still

    Edit([](FocusTimerState& s) { s.remaining = 90; });
    // Resuming must build a new end time from the stored 90 s; the old one is not used again.
    const double before = SecondsSinceStart();
    ToggleFocusTimerPause();
    t = Timer();
    EXPECT_TRUE(t.running);
    EXPECT_GE(t.endTime, before + 90);
    EXPECT_LE(t.endTime, SecondsSinceStart() + 90);
}

TEST_F(FocusTimer, PauseAfterTheEndKeepsZeroAndResumeEndsAtTheNextFrame) {
    StartFocusTimer(25, false);
    // The period is already over by a second, so the pause has to store 0 and not -1. Resuming
    // then sets the end to about now, and a frame one millisecond later finishes the period and
    // raises the banner.
    Edit([](FocusTimerState& t) { t.endTime = SecondsSinceStart() - 1; });
    ToggleFocusTimerPause();
    EXPECT_EQ(Timer().remaining, 0.0);
    ToggleFocusTimerPause();
    EXPECT_TRUE(Frame(SecondsSinceStart() + 0.001));
    const FocusTimerState t = Timer();
    EXPECT_FALSE(t.active || t.running);
    EXPECT_TRUE(t.done);
    EXPECT_GT(t.doneUntil, SecondsSinceStart() + 5);
}

TEST_F(FocusTimer, ToggleWithoutAPeriodDoesNothingAndStopEndsTheBanner) {
    ToggleFocusTimerPause();
    FocusTimerState t = Timer();
    EXPECT_FALSE(t.active || t.running);
    EXPECT_EQ(t.endTime, 0.0);

    StartFocusTimer(50, false);
    // The frame's time is passed in, so plain numbers do. A frame exactly at the end time already
    // ends the period.
    Edit([](FocusTimerState& s) { s.endTime = 10; });
    EXPECT_TRUE(Frame(10));
    EXPECT_TRUE(Timer().done);
    StopFocusTimer();
    t = Timer();
    EXPECT_FALSE(t.active || t.running || t.done);
}
