// Swipes, wheel paging, tray scrolling and the seek throttle, over injected ticks.
#include <gtest/gtest.h>

#include "input/gestures.h"

namespace {

TEST(Swipe, FortyOnePixelsWithinTheWindowSwitchesFortyIsAClick) {
    EXPECT_EQ(SwipeDirection(1000, 1400, 100, 50, 59, 50), 1);    // leftwards: next
    EXPECT_EQ(SwipeDirection(1000, 1400, 100, 50, 141, 50), -1);  // rightwards: previous
    EXPECT_EQ(SwipeDirection(1000, 1400, 100, 50, 60, 50), 0);
    EXPECT_EQ(SwipeDirection(1000, 1499, 100, 50, 100, 0), 1);    // upwards
    EXPECT_EQ(SwipeDirection(1000, 1500, 100, 50, 0, 50), 0);     // too slow
    EXPECT_EQ(SwipeDirection(0, 100, 100, 50, 0, 50), 0);         // no press pending
    EXPECT_EQ(SwipeDirection(1000, 1100, 100, 50, 50, 100), 1);   // equal axes: horizontal wins
}

TEST(WheelPager, ClassicNotchesKeepTheirGap) {
    WheelPager w;
    EXPECT_EQ(w.Step(120, 10000), -1);
    EXPECT_EQ(w.Step(120, 10050), 0);
    EXPECT_EQ(w.accumulator, 120);
    EXPECT_EQ(w.Step(120, 10100), -1);  // within 220 ms of the last and 100 ms after the switch
    EXPECT_EQ(w.Step(-120, 10400), 1);
    EXPECT_EQ(w.Step(0, 10500), 0);
}

TEST(WheelPager, SmoothWheelSwitchesOncePerHundredTwenty) {
    WheelPager w;
    EXPECT_EQ(w.Step(30, 5000), 0);
    EXPECT_EQ(w.Step(30, 5010), 0);
    EXPECT_EQ(w.Step(30, 5020), 0);
    EXPECT_EQ(w.Step(30, 5030), -1);
    // The sign turning resets the sum.
    EXPECT_EQ(w.Step(90, 5400), 0);
    EXPECT_EQ(w.Step(-60, 5410), 0);
    EXPECT_EQ(w.accumulator, -60);
    // A pause over 220 ms resets it too.
    EXPECT_EQ(w.Step(-60, 5700), 0);
    EXPECT_EQ(w.accumulator, -60);
}

TEST(WheelPager, NotchesHeldBackBySlowFramesKeepTheirArrivalGap) {
    // Two notches 20 ms apart, the second handled 300 ms later behind a slow frame: one page.
    struct Case {
        std::uint32_t stamp;
        std::uint64_t now;
        std::uint64_t want;
    };
    const Case cases[] = {
        {1000, 1300, 1000},                           // handled late
        {1020, 1300, 1020},
        {1310, 1300, 1310},                           // a stamp ahead of a coarse tick stays exact
        {0xFFFFFFF0u, 0x100000010ull, 0xFFFFFFF0ull}, // across the 32-bit wrap
        {0xFFFFFF00u, 100, 0},                        // older than the tick itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(MessageArrivalTick(c.stamp, c.now), c.want);
    }
    WheelPager w;
    EXPECT_EQ(w.Step(-120, MessageArrivalTick(1000, 1001)), 1);
    EXPECT_EQ(w.Step(-120, MessageArrivalTick(1020, 1300)), 0);
    EXPECT_EQ(w.accumulator, -120);
    // A stamp before the last one counts as arriving with it: still within the gap.
    EXPECT_EQ(w.Step(-120, 1010), 0);
    // 120 ms after the switch (and within 220 ms of the last notch) switches again.
    EXPECT_EQ(w.Step(-120, 1120), 1);
}

TEST(TrayWheel, ScrollsOneRowPerNotchAndSwallowsAtTheEnd) {
    TrayWheel t;
    int scroll = 0;
    EXPECT_EQ(t.Step(-120, 1000, 5, scroll), TrayWheel::Result::Scrolled);
    EXPECT_EQ(scroll, 1);
    EXPECT_EQ(t.Step(-60, 1100, 5, scroll), TrayWheel::Result::Scrolled);
    EXPECT_EQ(scroll, 1);
    EXPECT_EQ(t.Step(-60, 1150, 5, scroll), TrayWheel::Result::Scrolled);
    EXPECT_EQ(scroll, 2);  // the end of a 5-item list
    EXPECT_EQ(t.Step(-120, 1400, 5, scroll), TrayWheel::Result::Swallowed);
    EXPECT_EQ(t.Step(-120, 1699, 5, scroll), TrayWheel::Result::Swallowed);  // renewed by the last
    EXPECT_EQ(t.Step(-120, 2000, 5, scroll), TrayWheel::Result::Pass);
    EXPECT_EQ(t.Step(240, 2100, 5, scroll), TrayWheel::Result::Scrolled);
    EXPECT_EQ(scroll, 0);
}

TEST(SeekThrottle, OneSeekPerFifteenHundredths) {
    EXPECT_TRUE(SeekDue(10.0, 0.0));
    EXPECT_FALSE(SeekDue(10.1, 10.0));
    EXPECT_TRUE(SeekDue(10.15, 10.0));
}

}  // namespace
