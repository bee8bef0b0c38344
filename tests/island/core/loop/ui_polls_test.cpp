// The rules of the UI thread's polls, fed through readings instead of the system.
#include <gtest/gtest.h>

#include "loop/ui_polls.h"

namespace {

PowerReading Power(bool ac, int percent) {
    PowerReading r;
    r.onAc = ac;
    r.percent = percent;
    return r;
}

TEST(BatteryPoll, LowBannersAtTwentyAndTenChargerBannerOnPlug) {
    BatteryActivity b;
    BatteryBaseline base;
    EXPECT_FALSE(ApplyBatterySample(b, base, Power(false, 21), 0));  // the baseline
    EXPECT_FALSE(b.active);
    // Falling from 21 to 20 crosses the first limit, so a banner opens at 15 and ends at 19, four
    // seconds later.
    EXPECT_TRUE(ApplyBatterySample(b, base, Power(false, 20), 15));
    EXPECT_TRUE(b.active && b.low);
    EXPECT_EQ(b.percent, 20);
    EXPECT_DOUBLE_EQ(b.endTime, 19.0);
    // The banner is ended by hand, so the next checks show that 19 and 11 open no new one, though
    // the percentage is still updated to 19.
    b.active = false;
    EXPECT_FALSE(ApplyBatterySample(b, base, Power(false, 19), 30));
    EXPECT_EQ(b.percent, 19);
    EXPECT_FALSE(ApplyBatterySample(b, base, Power(false, 11), 45));
    EXPECT_TRUE(ApplyBatterySample(b, base, Power(false, 10), 60));
    b.active = false;
    // Plugging in at 10 opens the charger banner, which must not carry the low mark of the one
    // before.
    EXPECT_TRUE(ApplyBatterySample(b, base, Power(true, 10), 75));
    EXPECT_TRUE(b.active && b.onAc);
    EXPECT_FALSE(b.low);
    b.active = false;
    EXPECT_FALSE(ApplyBatterySample(b, base, Power(true, 20), 90));  // charging up to 20: no banner
    EXPECT_FALSE(b.active);
}

TEST(BrightnessPoll, LevelFromThePolicyAndNoBannerWithTheCharger) {
    // The first argument says whether the charger is in. On it, 3 takes the first level and 2 the
    // second; off it, 1 takes the first, 3 and 0 the second, with 140 cut to 100.
    EXPECT_EQ(BrightnessLevel(true, 3, 70, 40), 70);
    EXPECT_EQ(BrightnessLevel(true, 2, 70, 40), 40);
    EXPECT_EQ(BrightnessLevel(false, 1, 70, 40), 70);
    EXPECT_EQ(BrightnessLevel(false, 3, 70, 40), 40);
    EXPECT_EQ(BrightnessLevel(false, 0, 70, 140), 100);
    BrightnessActivity a;
    BrightnessBaseline base;
    EXPECT_FALSE(ApplyBrightnessSample(a, base, 50, true, true, 0));
    EXPECT_FALSE(ApplyBrightnessSample(a, base, 50, true, true, 1));
    EXPECT_TRUE(ApplyBrightnessSample(a, base, 60, true, true, 2));
    EXPECT_EQ(a.level, 60);
    EXPECT_DOUBLE_EQ(a.endTime, 3.8);
    a.active = false;
    EXPECT_FALSE(ApplyBrightnessSample(a, base, 40, false, true, 3));  // unplugged: the plan's level
    EXPECT_FALSE(ApplyBrightnessSample(a, base, 30, false, false, 4)); // module off
    EXPECT_FALSE(a.active);
}

TEST(HardwarePoll, ProcessorDiskAndFrameRate) {
    int v = -1;
    // Each triple is idle, kernel and user time, and kernel time includes the idle part: 100 + 100
    // total less 50 idle leaves 150 of 200 busy. Equal readings leave a total of zero, hence
    // false.
    EXPECT_TRUE(ProcessorPercent({100, 200, 100}, {150, 300, 200}, v));  // 200 total, 50 idle
    EXPECT_EQ(v, 75);
    EXPECT_FALSE(ProcessorPercent({1, 2, 3}, {1, 2, 3}, v));
    EXPECT_TRUE(DiskFreePercent(25, 100, v));
    EXPECT_EQ(v, 25);
    EXPECT_TRUE(DiskFreePercent(3ull << 40, 4ull << 40, v));  // no overflow on large disks
    EXPECT_EQ(v, 75);
    EXPECT_FALSE(DiskFreePercent(5, 0, v));
    // 60 frames in 1000 ms make 60 a second; a counter that went backwards gives no rate, and
    // 5000000 frames in a second are capped at 1000.
    EXPECT_TRUE(FrameRateBetween(1000, 5000, 1060, 6000, v));
    EXPECT_EQ(v, 60);
    EXPECT_FALSE(FrameRateBetween(1000, 5000, 900, 6000, v));
    EXPECT_TRUE(FrameRateBetween(0, 0, 5000000, 1000, v));
    EXPECT_EQ(v, 1000);
    EXPECT_EQ(GpuLoad({}), 0);  // no counters: 0
    // Only the 3D engines add up: 30.7 + 20 = 50.7, cut to 50. Two at 80 stop at 100.
    EXPECT_EQ(GpuLoad({{L"pid_1_engtype_3D", 30.7}, {L"pid_2_engtype_Copy", 50}, {L"pid_3_engtype_3D", 20}}), 50);
    EXPECT_EQ(GpuLoad({{L"engtype_3D", 80}, {L"engtype_3D", 80}}), 100);
    EXPECT_DOUBLE_EQ(SumNetworkValues({{L"Ethernet", 10}, {L"Loopback Pseudo-Interface 1", 99}, {L"Wi-Fi", 5}}), 15);
}

WindowAbove Above(const std::wstring& cls, int l, int t, int r, int b, bool topmost = true) {
    WindowAbove w;
    w.className = cls;
    w.left = l;
    w.top = t;
    w.right = r;
    w.bottom = b;
    w.topmost = topmost;
    return w;
}

TEST(TopmostPoll, AnEighthOfThePillCoveredByAnotherTopmostWindow) {
    const PixelRect pill{0, 0, 200, 40};  // 8000: threshold 1000
    EXPECT_TRUE(IslandCovered(pill, {Above(L"Other", 0, 0, 100, 10)}));
    EXPECT_FALSE(IslandCovered(pill, {Above(L"Other", 0, 0, 99, 10)}));
    EXPECT_FALSE(IslandCovered(pill, {Above(L"tooltips_class32", 0, 0, 200, 40)}));
    EXPECT_FALSE(IslandCovered(pill, {Above(L"SHELL_TRAYWND", 0, 0, 200, 40)}));
    // The list runs from the top down and topmost windows lie above the others, so the first one
    // that is not topmost ends the search.
    EXPECT_FALSE(IslandCovered(pill, {Above(L"Normal", 0, 0, 50, 50, false), Above(L"Other", 0, 0, 200, 40)}));
    WindowAbove hidden = Above(L"Other", 0, 0, 200, 40);
    hidden.visible = false;
    EXPECT_FALSE(IslandCovered(pill, {hidden}));
    WindowAbove self = Above(L"Velmoran.NativeIsland", 0, 0, 200, 40);
    self.self = true;
    EXPECT_TRUE(IslandCovered(pill, {self, Above(L"Other", 100, 0, 200, 40)}));
    // A tiny pill still needs 256 square pixels.
    EXPECT_FALSE(IslandCovered({0, 0, 10, 10}, {Above(L"Other", 0, 0, 10, 10)}));
}

TEST(Calm, SpringsAtRestAndNoRecentPageAnimation) {
    // At 0.4 from its target with speed 0.2 a spring counts as resting; speed 0.6 or a distance of
    // 1 does not. A page animation 0.1 s ago still blocks calm, one 0.3 s ago does not.
    EXPECT_TRUE(IslandCalm(100, 0.2, 100.4, 40, 0, 40, -1, 10));
    EXPECT_FALSE(IslandCalm(100, 0.6, 100, 40, 0, 40, -1, 10));
    EXPECT_FALSE(IslandCalm(100, 0, 101, 40, 0, 40, -1, 10));
    EXPECT_FALSE(IslandCalm(100, 0, 100, 40, 0, 40, 9.9, 10));
    EXPECT_TRUE(IslandCalm(100, 0, 100, 40, 0, 40, 9.7, 10));
}

}  // namespace
