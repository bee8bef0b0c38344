// The pure rules of the island's loop: geometry, springs, pacing and the full-screen test.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "loop/island_foreground.h"
#include "loop/island_geometry.h"
#include "loop/island_springs.h"
#include "loop/render_pacing.h"
#include "settings/settings_load.h"
#include "state/island_shared.h"

namespace {

IslandSettings Defaults() { return IslandSettings{}; }
const IslandRectI kWork{0, 0, 1920, 1040};

}  // namespace

TEST(IslandGeometry, WindowWakeAndHoverRectangles) {
    IslandSettings s = Defaults();
    IslandWindowRect r = ComputeIslandWindowRect(s, kWork, 150, 36);
    EXPECT_EQ(r.x, 492);
    EXPECT_EQ(r.y, 8);
    EXPECT_EQ(r.width, 936);
    EXPECT_EQ(r.height, 364);
    EXPECT_FLOAT_EQ(r.pillLeft, 393);
    EXPECT_FLOAT_EQ(r.pillTop, 22);
    s.borderMergedMode = true;
    r = ComputeIslandWindowRect(s, kWork, 150, 36);
    EXPECT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.pillTop, 0);
    s = Defaults();
    s.position = 5;
    r = ComputeIslandWindowRect(s, kWork, 150, 44);
    EXPECT_EQ(r.x, 996);
    EXPECT_EQ(r.y, 636);
    EXPECT_FLOAT_EQ(r.pillLeft, 758);
    EXPECT_FLOAT_EQ(r.pillTop, 298);
    EXPECT_FLOAT_EQ(ComputeIslandWindowRect(s, kWork, -5, 44).pillLeft, 936 - 28);

    s = Defaults();
    s.scale = 0.5f;
    IslandRectI wake = IslandWakeRect(s, kWork);
    EXPECT_EQ(wake.right - wake.left, 280);
    EXPECT_EQ(wake.bottom - wake.top, 48 + 8);  // reaches the top edge

    s = Defaults();
    s.separateExpandedOffsetY = true;
    s.offsetYExpanded = 40;
    EXPECT_EQ(ComputeIslandWindowRect(s, kWork, 150, 44).y, 8);
    EXPECT_EQ(ComputeIslandWindowRect(s, kWork, 380, 184).y, 48);
    EXPECT_EQ(ComputeIslandWindowRect(s, kWork, 380, 114).y, 28);

    // Offsets beyond every screen move the window that far, and at an int's ends they stay
    // on their side: nothing wraps round to the other edge.
    s = Defaults();
    s.offsetX = 12500;
    s.offsetY = -20000;
    r = ComputeIslandWindowRect(s, kWork, 150, 44);
    EXPECT_EQ(r.x, 492 + 12500);
    EXPECT_EQ(r.y, 8 - 20000);
    for (const int end : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(end);
        for (const int position : {0, 2, 5}) {
            s = Defaults();
            s.position = position;
            s.offsetX = s.offsetY = end;
            s.separateExpandedOffsetY = true;
            s.offsetYExpanded = end == INT_MAX ? INT_MIN : INT_MAX;
            for (const float height : {44.0f, 184.0f}) {
                r = ComputeIslandWindowRect(s, kWork, 150, height);
                EXPECT_EQ(r.x > kWork.right, end > 0);
                EXPECT_GT(r.x + r.width, r.x);
                EXPECT_GT(r.y + r.height, r.y);
                const IslandRectI hover = IslandHoverRect(s, kWork, 150, height, 0);
                EXPECT_GT(hover.right, hover.left);
                EXPECT_GT(hover.bottom, hover.top);
            }
            EXPECT_EQ(ComputeIslandWindowRect(s, kWork, 150, 44).y > kWork.bottom, end > 0);
            EXPECT_EQ(ComputeIslandWindowRect(s, kWork, 150, 184).y > kWork.bottom, end < 0);  // the expanded offset
            const IslandRectI wake = IslandWakeRect(s, kWork);
            EXPECT_EQ(wake.left > kWork.right, end > 0);
            EXPECT_GT(wake.right, wake.left);
            EXPECT_GT(wake.bottom, wake.top);
        }
    }

    s = Defaults();
    s.stripMode = true;
    s.stripSensitivity = 4;
    IslandRectI plain = IslandHoverRect(Defaults(), kWork, 64, 5, 0);
    IslandRectI strip = IslandHoverRect(s, kWork, 64, 5, 0);
    EXPECT_EQ(plain.left - strip.left, 96);
    EXPECT_EQ(plain.top - strip.top, 56);
    s.stripSensitivity = 0;
    EXPECT_EQ(IslandHoverRect(s, kWork, 64, 5, 0), plain);
    s.stripSensitivity = 4;
    EXPECT_EQ(IslandHoverRect(Defaults(), kWork, 380, 184, 0).left - IslandHoverRect(s, kWork, 380, 184, 0).left, 24);
    // Nothing drawn: the wake rectangle, or none without un-hide on hover.
    EXPECT_EQ(IslandHoverRect(Defaults(), kWork, 0, 0, 0), IslandWakeRect(Defaults(), kWork));
    IslandSettings noWake = Defaults();
    noWake.unhideOnHover = false;
    EXPECT_EQ(IslandHoverRect(noWake, kWork, 0, 0, 0), IslandRectI{});
}

TEST(IslandSprings, GrowShrinkSettleAndStall) {
    EXPECT_DOUBLE_EQ(SpringTimeStep(2.0, 1.0), 0.05);
    EXPECT_NEAR(SpringTimeStep(0.016, 1.65), 0.0264, 1e-9);
    EXPECT_DOUBLE_EQ(SpringTimeStep(0.0, 1.0), 0.001);
    for (int style : {0, 1, 2, 3}) {
        SCOPED_TRACE(style);
        IslandSprings sp;
        sp.Init(1.0, false);
        sp.width = {150, 0, 380};
        sp.height = {36, 0, 184};
        double peak = 0;
        int frames = 0;
        while (sp.Moving() && frames < 2000) {
            sp.Step(0.016, style, false, 0, 0);
            peak = std::max(peak, sp.width.x);
            ++frames;
        }
        EXPECT_LT(frames, 2000);  // settles
        EXPECT_DOUBLE_EQ(sp.width.x, 380);
        EXPECT_FALSE(sp.Animating());
        if (style == 2) { EXPECT_GT(peak, 380.5); }  // bouncy overshoots
    }
    IslandSprings sp;
    sp.Init(1.0, true);
    EXPECT_EQ(sp.width.x, 0);
    sp.width.target = 300;
    sp.RestartShow();
    sp.Snap();
    EXPECT_EQ(sp.width.x, 300);
    EXPECT_EQ(sp.show.x, 0);
    // The volume level jumps to the latest value when the banner is gone.
    sp.Step(0.016, 1, false, 0, 42);
    EXPECT_EQ(sp.volume.x, 42);
}

TEST(IslandPacing, RatesCapacityRectsAndAlpha) {
    struct Case { int target, refresh, want; };
    for (Case c : {Case{0, 144, 144}, Case{20, 60, 30}, Case{5000, 60, 1000}, Case{0, 1, 60}, Case{0, 0, 60},
                   Case{0, 24, 30}}) {
        EXPECT_EQ(ChooseFrameRate(c.target, c.refresh), c.want) << c.target << " " << c.refresh;
    }
    int w = 0, h = 0;
    BitmapCapacity(520, 140, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 192);
    BitmapCapacity(641, 100, w, h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 160);
    EXPECT_EQ(WindowAlpha(0.2f), 89);
    EXPECT_EQ(WindowAlpha(1.0f), 255);
    IslandRectI c = ContentRect(100, 22, 250, 58, 936, 364);
    EXPECT_EQ(c, (IslandRectI{68, 0, 282, 92}));
    EXPECT_EQ(UnionRect(c, ContentRect(300, 22, 400, 58, 936, 364)), (IslandRectI{68, 0, 432, 92}));
    EXPECT_EQ(UnionRect(IslandRectI{}, c), c);
}

TEST(IslandPacing, CursorIsAskedForOnlyAfterInputOrAsASafetyNet) {
    // Passes 16 ms apart with the last input stamp as given; true where the cursor is read.
    CursorPoll poll;
    auto run = [&](bool known, std::uint64_t stamp, double from, double to) {
        int reads = 0;
        for (double t = from; t < to - 1e-9; t += 0.016) reads += poll.Due(known, stamp, t);
        return reads;
    };
    EXPECT_TRUE(poll.Due(true, 7, 0.0));       // the first pass reads
    EXPECT_EQ(run(true, 7, 0.016, 0.2), 6);     // a new stamp: every pass for a tenth of a second
    EXPECT_EQ(run(true, 7, 0.2, 2.2), 4);       // at rest: every half second only
    EXPECT_EQ(run(true, 8, 2.2, 2.3), 7);       // input again
    EXPECT_EQ(run(true, 8, 2.32, 2.6), 0);
    EXPECT_EQ(run(false, 8, 3.0, 3.16), 10);    // no stamp: every pass
    EXPECT_TRUE(poll.Due(true, 8, 1.0));    // the clock went back: read again
}

TEST(IslandPacing, InputStampIsReadEveryPassOnlyOverTheIslandOrAfterInput) {
    // Passes 16 ms apart; counts the passes that read the stamp.
    CursorPoll poll;
    auto run = [&](bool hovered, double from, double to) {
        int reads = 0;
        for (double t = from; t < to - 1e-9; t += 0.016) reads += poll.StampDue(hovered, t);
        return reads;
    };
    EXPECT_EQ(run(false, 0.0, 1.0), 9);    // away and at rest: every 0.1 s (the first pass reads)
    EXPECT_EQ(run(true, 1.0, 1.16), 10);   // over the island: every pass
    EXPECT_EQ(run(false, 1.16, 1.5), 3);   // away again
    poll.Due(true, 41, 1.5);               // the stamp moved: every pass for a moment
    EXPECT_EQ(run(false, 1.5, 1.596), 6);
    EXPECT_TRUE(poll.StampDue(false, 0.2));  // the clock went back: read
    // Asking whether it is due leaves the poll as it is.
    CursorPoll fresh;
    EXPECT_TRUE(fresh.StampWouldBeDue(false, 0.0));
    EXPECT_TRUE(fresh.StampWouldBeDue(false, 0.0));
    EXPECT_TRUE(fresh.StampDue(false, 0.0));
    EXPECT_FALSE(fresh.StampWouldBeDue(false, 0.05));
    EXPECT_TRUE(fresh.StampWouldBeDue(true, 0.05));
    EXPECT_TRUE(fresh.StampWouldBeDue(false, 0.1));
}

TEST(IslandPacing, ARestingIslandOnlyWaitsWhileNothingItWatchesChanged) {
    RestWatch seen;
    seen.liveSeen = 40;
    seen.settingsSeen = 7;
    seen.visibleUntil = 12.5;
    auto changed = [&](auto edit) { RestWatch w = seen; edit(w); return w; };
    struct Case { const char* name; RestWatch now; bool stampDue; bool rests; };
    const Case cases[] = {
        {"nothing changed", seen, false, true},
        {"the input stamp is due", seen, true, false},
        {"the live state was written", changed([](RestWatch& w) { ++w.liveSeen; }), false, false},
        {"settings were published", changed([](RestWatch& w) { ++w.settingsSeen; }), false, false},
        {"a flag was set", changed([](RestWatch& w) { w.flags |= 1; }), false, false},
        {"shown for longer", changed([](RestWatch& w) { w.visibleUntil = 20; }), false, false},
        {"an opacity override", changed([](RestWatch& w) { w.pillOpacityOverride = 50; }), false, false},
        {"a refresh rate override", changed([](RestWatch& w) { w.refreshOverride = 144; }), false, false},
    };
    for (const Case& c : cases) {
        RestingPasses rest;
        rest.FullPassRests(seen, 16);
        EXPECT_EQ(rest.MayRest(c.now, c.stampDue), c.rests) << c.name;
    }
    // At most five passes in a row rest; the sixth is a full one, which may rest again.
    RestingPasses rest;
    EXPECT_FALSE(rest.MayRest(seen, false));  // no full pass has ended at rest yet
    rest.FullPassRests(seen, 50);
    EXPECT_EQ(rest.waitMs, 50);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(rest.MayRest(seen, false)) << i;
    EXPECT_FALSE(rest.MayRest(seen, false));
    rest.FullPassBegins();
    EXPECT_FALSE(rest.MayRest(seen, false));  // a full pass that did not end at rest
    rest.FullPassRests(seen, 16);
    EXPECT_TRUE(rest.MayRest(seen, false));
}

// A full pass ends at rest on the one copy it takes: a write that lands after the pass read its
// inputs and before that copy must make the next pass a full one, not become the baseline the
// resting passes compare with (where it would wait up to six passes).
TEST(IslandPacing, AWriteBeforeTheRestsCopyIsNeverItsBaseline) {
    const PassSaw saw{40, 8};  // the live state at 40 releases, the settings copied at 7
    RestWatch quiet;
    quiet.liveSeen = 40;
    quiet.settingsSeen = 7;
    quiet.flags = 1u << RestWatch::kFirstOtherFlag;  // a state flag that is set, not a request
    auto landed = [&](auto write) { RestWatch w = quiet; write(w); return w; };
    struct Case { const char* name; RestWatch copy; bool rests; };
    const Case cases[] = {
        {"nothing landed", quiet, true},
        {"the live state was written", landed([](RestWatch& w) { ++w.liveSeen; }), false},
        {"settings were published", landed([](RestWatch& w) { ++w.settingsSeen; }), false},
        {"a repaint was asked for", landed([](RestWatch& w) { w.flags |= RestWatch::kRepaint; }), false},
        {"the audio device changed", landed([](RestWatch& w) { w.flags |= RestWatch::kAudioDeviceChanged; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EndsAtRest(c.copy, saw), c.rests);
        // The loop's end of a still pass, then the next pass after a timed-out wait: it sees
        // what the copy saw and nothing more.
        RestingPasses rest;
        if (EndsAtRest(c.copy, saw)) rest.FullPassRests(c.copy, 50);
        EXPECT_EQ(rest.MayRest(c.copy, false), c.rests);
        // A write after the copy differs from it.
        if (c.rests) {
            EXPECT_FALSE(rest.MayRest(landed([](RestWatch& w) { ++w.liveSeen; }), false));
        }
    }
    // Settings never copied: no rest.
    EXPECT_FALSE(EndsAtRest(RestWatch{}, PassSaw{0, 0}));
}

TEST(IslandPacing, ContinuousContentIsWhatMovesByItselfNotTheOpenTextEntry) {
    using K = ActivityKind;
    struct Case { const char* name; ContinuousInputs in; bool want; };
    auto with = [](K kind, auto edit) { ContinuousInputs c; c.kind = kind; c.visibleWanted = true; edit(c); return c; };
    auto none = [](ContinuousInputs&) {};
    const Case cases[] = {
        {"idle pill", with(K::Idle, none), false},
        {"lookup result, entry closed", with(K::Lookup, none), false},
        {"media playing", with(K::Media, [](auto& c) { c.mediaPlaying = true; }), true},
        {"media paused", with(K::Media, none), false},
        {"media paused, expanded", with(K::Media, [](auto& c) { c.expanded = true; }), true},
        {"media playing, not wanted visible", with(K::Media, [](auto& c) { c.mediaPlaying = true; c.visibleWanted = false; }), false},
        {"media playing as the secondary",
         with(K::Volume, [](auto& c) { c.hasSecondary = true; c.secondary = K::Media; c.mediaPlaying = true; }), true},
        {"song recognition", with(K::SongRecognition, none), true},
        {"clipboard", with(K::Clipboard, none), true},
        {"device without the countdown", with(K::Device, none), false},
        {"device with the countdown", with(K::Device, [](auto& c) { c.statusCountdownProgress = true; }), true},
    };
    for (const Case& c : cases) EXPECT_EQ(ContinuousContent(c.in), c.want) << c.name;
}

TEST(IslandPacing, TheOpenEntrysCaretIsDrawnAgainEveryFifthOfASecond) {
    // Passes 16 ms apart; each due frame is presented. Counts the frames the caret asks for.
    using K = ActivityKind;
    CaretRefresh caret;
    auto run = [&](bool entry, K kind, double from, double to) {
        int frames = 0;
        for (double t = from; t < to - 1e-9; t += 0.016) {
            if (caret.Due(entry, kind, t)) {
                ++frames;
                caret.Drawn(t);
            }
        }
        return frames;
    };
    EXPECT_EQ(run(true, K::Lookup, 0.0, 1.0), 5);    // open: 0, 0.208, 0.416, 0.624, 0.832
    EXPECT_EQ(run(true, K::Lookup, 1.0, 3.0), 10);   // and so on, 5 a second
    EXPECT_EQ(run(false, K::Lookup, 3.0, 4.0), 0);   // the entry closed on the lookup result
    EXPECT_EQ(run(true, K::Volume, 4.0, 5.0), 0);    // a banner in front of the entry
    // A frame drawn for something else drew the caret too: the next caret frame is 0.2 s later.
    caret.Drawn(5.0);
    EXPECT_FALSE(caret.Due(true, K::Lookup, 5.19));
    EXPECT_TRUE(caret.Due(true, K::Lookup, 5.2));
    EXPECT_TRUE(caret.Due(true, K::Lookup, 4.0));  // the clock went back: drawn again
}

TEST(IslandPacing, FrameWaitFollowsTheGridAndIsCutShort) {
    // Which wait ends a pass: only an animating painted frame at the automatic rate asks the
    // compositor; every other painted frame keeps the grid, a clean one waits the still tick.
    struct WaitCase { FrameWaitInputs in; FrameWait want; };
    for (WaitCase c : {WaitCase{{true, true, true, false}, FrameWait::Compositor},
                       WaitCase{{true, false, true, false}, FrameWait::Deadline},
                       WaitCase{{true, true, false, true}, FrameWait::Deadline},
                       WaitCase{{true, true, false, false}, FrameWait::Deadline},
                       WaitCase{{false, true, true, true}, FrameWait::Still},
                       WaitCase{{false, true, false, false}, FrameWait::Still}}) {
        EXPECT_EQ(ChooseFrameWait(c.in), c.want) << c.in.dirty << c.in.automaticRate << c.in.animating;
    }
    EXPECT_EQ(StillWaitMs(true, false), 16);
    EXPECT_EQ(StillWaitMs(false, true), 16);
    EXPECT_EQ(StillWaitMs(false, false), 50);

    // One wait from a deadline at 100 ms, now as given (ms), interval and animation as given.
    constexpr std::int64_t ms = 1000000;
    struct Case { double now, interval; bool animating; double deadline; int sleep; bool spin; };
    const Case cases[] = {
        {101.0, 1000.0 / 144, true, 106.944, 5, true},   // 144 Hz: 5.94 ms left, sleep 5, spin the rest
        {101.0, 1000.0 / 120, true, 108.333, 6, true},   // 120 Hz
        {101.0, 1000.0 / 60, true, 116.666, 15, false},  // 60 Hz: 15.67 left, cut short to 15, no spin
        {101.0, 1000.0 / 144, false, 106.944, 5, false}, // painted but still: no spin
        {105.8, 1000.0 / 144, true, 106.944, 0, true},   // 1.14 ms left: no sleep, only the spin
        {105.4, 1000.0 / 144, true, 106.944, 1, true},   // 1.54 ms left: sleep 1
        {108.0, 1000.0 / 144, true, 108.0, 0, false},    // past the deadline: the grid restarts at now
    };
    for (const Case& c : cases) {
        const DeadlineWait w = NextDeadlineWait(100 * ms, std::int64_t(c.now * ms), c.interval, c.animating);
        SCOPED_TRACE(testing::Message() << "now " << c.now << " interval " << c.interval);
        EXPECT_NEAR(double(w.deadline) / ms, c.deadline, 0.001);
        EXPECT_EQ(w.sleepMs, c.sleep);
        EXPECT_EQ(w.spin, c.spin);
    }
    // The grid holds: a frame that takes 2 ms of work at 144 Hz lands every 6.94 ms, not every
    // sleep-rounded 8 ms.
    std::int64_t deadline = 0;
    for (int frame = 1; frame <= 144; ++frame) deadline = NextDeadlineWait(deadline, deadline + 2 * ms, 1000.0 / 144, true).deadline;
    EXPECT_NEAR(double(deadline) / ms, 1000.0, 0.2);
}

TEST(IslandForeground, OnlyAClientAreaOverTheWholeMonitorIsFullScreen) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    const RECT m = mi.rcMonitor;
    auto front = [](HWND w) {
        SetForegroundWindow(w);
        return GetForegroundWindow() == w;
    };
    // A borderless window over the monitor.
    HWND video = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, m.left, m.top, m.right - m.left,
                                 m.bottom - m.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(front(video));
    EXPECT_TRUE(IsForegroundFullscreen(nullptr));
    EXPECT_FALSE(IsForegroundFullscreen(video));  // the island itself never counts
    // A framed window whose frame reaches past the monitor's edges, as a maximised one does.
    HWND framed = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, m.left - 8, m.top - 8,
                                  m.right - m.left + 16, m.bottom - m.top + 16, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(framed, nullptr);
    ASSERT_TRUE(front(framed));
    EXPECT_FALSE(IsForegroundFullscreen(nullptr));
    DestroyWindow(framed);
    DestroyWindow(video);
}
