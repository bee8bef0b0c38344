// Window reconciliation: which windows count as closed, how the item model and the minimised
// list follow the windows, when launch bounces end, the full-screen and side-dock tests, and
// what the tray buttons show.
#include <gtest/gtest.h>

#include "runtime/reconcile_rules.h"

namespace vm {
namespace {

HWND h(std::intptr_t v) { return reinterpret_cast<HWND>(v); }
TrackedWindow win(const char* id, std::intptr_t handle, bool minimized = false) { return {id, h(handle), minimized}; }

TEST(Reconcile, ClosedTest) {
    struct Case {
        const char* name;
        bool exists, visible;
        std::optional<std::uint32_t> cloaked;
        bool want;
    } cases[] = {
        {"destroyed", false, false, std::nullopt, true},
        {"invisible", true, false, 0u, true},
        {"cloaked by its app", true, true, 1u, true},
        {"cloaked by the shell only", true, true, 2u, false},
        {"lost its app-window style", true, true, 0u, false},
        {"cloak unreadable", true, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counts_as_closed(c.exists, c.visible, c.cloaked), c.want);
    }
    // Only windows that were open and are gone are asked; minimised ones are never closed.
    std::vector<TrackedWindow> before{win("a", 1), win("b", 2, true), win("c", 3), win("d", 4)};
    std::vector<TrackedWindow> after{win("a", 1)};
    std::vector<HWND> asked;
    auto closed = closed_windows(before, after, [&](HWND w) {
        asked.push_back(w);
        return w != h(4);
    });
    EXPECT_EQ(asked, (std::vector<HWND>{h(3), h(4)}));
    EXPECT_EQ(closed, std::vector<HWND>{h(3)});
}

TEST(Reconcile, ModelFollowsTheWindowsWithRecentOrder) {
    DockModel m = DockModel::create({"pinned.exe"}, {"old.exe"});
    // First reading: two unpinned apps start, one pinned.
    auto change = follow_windows(m, {win("b.exe", 1), win("pinned.exe", 2), win("a.exe", 3), win("b.exe", 4)});
    EXPECT_EQ(m.running, (std::vector<std::string>{"b.exe", "pinned.exe", "a.exe"}));
    EXPECT_EQ(m.unpinned_running, (std::vector<std::string>{"b.exe", "a.exe"}));
    EXPECT_TRUE(change.visible_changed);
    EXPECT_FALSE(change.recent_changed);

    // Nothing changed: nothing to recompose or save.
    change = follow_windows(m, {win("b.exe", 1), win("pinned.exe", 2), win("a.exe", 3)});
    EXPECT_FALSE(change.visible_changed);
    EXPECT_FALSE(change.recent_changed);

    // b and a stop: a (stopped last in the list) ends up first; the pinned app never becomes recent.
    change = follow_windows(m, {});
    EXPECT_EQ(m.recent, (std::vector<std::string>{"a.exe", "b.exe", "old.exe"}));
    EXPECT_TRUE(m.unpinned_running.empty());
    EXPECT_TRUE(change.recent_changed);
    EXPECT_TRUE(change.visible_changed);

    // An app that starts again leaves recent at once.
    change = follow_windows(m, {win("b.exe", 9)});
    EXPECT_EQ(m.recent, (std::vector<std::string>{"a.exe", "old.exe"}));
    EXPECT_EQ(m.unpinned_running, std::vector<std::string>{"b.exe"});
    EXPECT_TRUE(change.recent_changed);
}

TEST(Reconcile, LaunchBounceEndsWithTheJumpItIsIn) {
    struct Case {
        float elapsed, want;
    } cases[] = {{1.0f, 1.4f}, {0.2f, 0.7f}, {0.0f, 0.7f}, {-3.0f, 0.7f}, {1.4f, 1.4f}, {2.2f, 2.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_NEAR(settled_bounce_duration(c.elapsed), c.want, 1e-5);
    }
    const auto now = DockClock::now();
    std::map<std::string, Bounce> bounces;
    bounces["run.exe"] = Bounce{false, 2.1f, now - std::chrono::milliseconds(1000)};
    bounces["wait.exe"] = Bounce{false, 2.1f, now - std::chrono::milliseconds(1000)};
    bounces["future.exe"] = Bounce{false, 2.1f, now + std::chrono::seconds(5)};
    bounces["ends.exe"] = Bounce{true, 2.1f, now - std::chrono::milliseconds(1000)};
    settle_launch_bounces(bounces, {"run.exe", "future.exe", "ends.exe"}, now);
    EXPECT_TRUE(bounces["run.exe"].has_duration);
    EXPECT_NEAR(bounces["run.exe"].duration, 1.4f, 1e-4);
    EXPECT_FALSE(bounces["wait.exe"].has_duration);  // its app does not run yet
    EXPECT_NEAR(bounces["future.exe"].duration, 0.7f, 1e-5);
    EXPECT_FLOAT_EQ(bounces["ends.exe"].duration, 2.1f);  // an attention bounce keeps its own
}

TEST(Reconcile, MinimisedListOrderWithFlightHeldEntries) {
    // 2 was restored, 3 is held by a flight, 4 stays minimised; 5 and 6 are new.
    std::vector<HWND> old{h(2), h(3), h(4)};
    std::vector<TrackedWindow> now{win("a", 6, true), win("a", 2), win("b", 3), win("c", 4, true), win("d", 5, true)};
    auto next = follow_minimized(old, now, {h(3)});
    EXPECT_EQ(next, (std::vector<HWND>{h(3), h(4), h(6), h(5)}));
    EXPECT_EQ(newly_added(old, next), (std::vector<HWND>{h(6), h(5)}));
    EXPECT_EQ(follow_minimized(next, now, {h(3)}), next);  // a second reading changes nothing
}

TEST(Reconcile, LaunchedWindowIsTakenOnceWithinTwentySeconds) {
    const auto now = DockClock::now();
    std::vector<PendingLaunch> pending{{"a.exe", now - std::chrono::seconds(1)},
                                       {"old.exe", now - std::chrono::seconds(20)},
                                       {"a.exe", now - std::chrono::seconds(2)}};
    std::vector<TrackedWindow> before{win("a.exe", 1)};
    std::vector<TrackedWindow> after{win("a.exe", 1), win("a.exe", 2, true), win("old.exe", 3), win("a.exe", 4),
                                     win("a.exe", 5)};
    EXPECT_EQ(take_launched_window(pending, before, after, now), std::optional<std::size_t>(3));
    EXPECT_TRUE(pending.empty());  // the 20 s old launch went, both of a.exe were consumed
    EXPECT_FALSE(take_launched_window(pending, before, after, now));
}

TEST(Reconcile, FullScreenTest) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    auto probe = [](const wchar_t* cls, ScreenRect r, bool maximized = false, bool resizable = false,
                    bool own = false) {
        ForegroundProbe p;
        p.exists = true;
        p.class_name = cls;
        p.rect = r;
        p.maximized = maximized;
        p.resizable = resizable;
        p.own_process = own;
        return p;
    };
    struct Case {
        const char* name;
        ForegroundProbe fg;
        bool want;
    } cases[] = {
        {"maximised resizable window", probe(L"Notepad", {-8, -8, 1928, 1088}, true, true), false},
        {"borderless window over the monitor", probe(L"Game", {0, 0, 1920, 1080}), true},
        {"larger than the monitor", probe(L"Game", {-1, -1, 1921, 1081}), true},
        {"a pixel short", probe(L"Game", {0, 0, 1920, 1079}), false},
        {"taskbar", probe(L"Shell_TrayWnd", {0, 0, 1920, 1080}), false},
        {"desktop", probe(L"Progman", {0, 0, 1920, 1080}), false},
        {"desktop worker", probe(L"WorkerW", {0, 0, 1920, 1080}), false},
        {"bare desktop window", probe(L"#32769", {0, 0, 1920, 1080}), false},
        {"the dock itself", probe(L"VelmoranWindow", {0, 0, 1920, 1080}, false, false, true), false},
        {"maximised without a frame", probe(L"Kiosk", {0, 0, 1920, 1080}, true, false), true},
        {"no foreground window", ForegroundProbe{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_fullscreen_front(c.fg, monitor), c.want);
    }
    ForegroundProbe unreadable = probe(L"Game", {});
    unreadable.rect.reset();
    EXPECT_FALSE(is_fullscreen_front(unreadable, monitor));
}

TEST(Reconcile, SideDockOverlap) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    OverlapProbe desktop{true, L"Progman", {ScreenRect{0, 0, 800, 600}}};
    EXPECT_FALSE(windows_overlap(desktop, monitor));
    OverlapProbe app{true, L"Notepad", {std::nullopt, ScreenRect{100, 100, 800, 600}}};
    EXPECT_TRUE(windows_overlap(app, monitor));
    OverlapProbe off_screen{true, L"Notepad", {ScreenRect{1920, 0, 2400, 600}}};
    EXPECT_FALSE(windows_overlap(off_screen, monitor));
    OverlapProbe none{true, L"Notepad", {}};
    EXPECT_FALSE(windows_overlap(none, monitor));
    EXPECT_TRUE(windows_overlap(off_screen, std::nullopt));  // without a monitor any open window counts
    EXPECT_FALSE(windows_overlap(OverlapProbe{false, L"", {ScreenRect{0, 0, 10, 10}}}, monitor));
}

TEST(Reconcile, TrayMapping) {
    struct Case {
        const char* name;
        TrayInputs in;
        TrayReading want;
    } cases[] = {
        {"network off", {false, {2, 3}, false, false, std::nullopt, false, 0}, {255, 0, 0, 2, false}},
        {"wi-fi", {true, {2, 3}, false, false, std::nullopt, false, 0}, {2, 3, 0, 2, false}},
        {"offline, no output (as under Wine)", {true, {0, 0}, true, false, std::nullopt, true, 0},
         {0, 0, 0, 2, false}},
        {"sound at 43.6 %", {true, {1, 0}, true, true, MasterVolume{0.436f, false}, true, 2}, {1, 0, 44, 0, true}},
        {"muted", {true, {1, 0}, true, true, MasterVolume{0.2f, true}, false, 2}, {1, 0, 20, 1, false}},
        {"volume button off", {true, {1, 0}, false, true, MasterVolume{0.5f, false}, true, 0}, {1, 0, 0, 2, false}},
        {"watched endpoint unreadable", {true, {1, 0}, true, false, MasterVolume{0.5f, false}, true, 0},
         {1, 0, 0, 2, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tray_reading(c.in), c.want);
    }
    EXPECT_EQ(volume_percent(-0.5f), 0u);
    EXPECT_EQ(volume_percent(1.0f), 100u);
    EXPECT_EQ(volume_percent(1e30f), 4294967295u);
}

// The slow window poll reads the windows in full only when its cheap stamp changed, and now and
// then anyway; an unchanged stamp between those costs no full read.
TEST(Reconcile, WindowPollReadsInFullOnlyOnAChangeOrAsASafetyNet) {
    const HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20);
    const WindowPollStamp rest{a, {1}, {}};
    WindowPollGate gate;
    EXPECT_TRUE(gate.must_read(rest));  // nothing to compare with yet
    int reads = 0;
    for (int i = 1; i < kFullReadEvery; ++i) reads += gate.must_read(rest);
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(gate.must_read(rest));  // the safety net
    const WindowPollStamp changes[] = {
        {b, {1}, {}},     // another window in front
        {a, {3}, {}},     // a tracked window minimised
        {a, {0}, {}},     // a tracked window hidden or destroyed
        {a, {1, 1}, {}},  // one more tracked window
        {a, {1}, {1}},    // a window was made and shows
    };
    for (const WindowPollStamp& changed : changes) {
        EXPECT_FALSE(gate.must_read(rest));
        EXPECT_TRUE(gate.must_read(changed));
        EXPECT_TRUE(gate.must_read(rest));  // and back
    }
    EXPECT_EQ(window_poll_bits(WS_VISIBLE | WS_OVERLAPPEDWINDOW), 1);
    EXPECT_EQ(window_poll_bits(WS_VISIBLE | WS_MINIMIZE), 3);
    EXPECT_EQ(window_poll_bits(0), 0);  // what a destroyed window reads
}

// A window made hidden is watched for a while: its showing is a change, the end of its watch is
// not; what a full read saw is what the next poll compares with.
TEST(Reconcile, WindowPollWatchesANewWindowForAWhile) {
    const HWND a = reinterpret_cast<HWND>(0x10), b = reinterpret_cast<HWND>(0x20),
               made = reinterpret_cast<HWND>(0x30);
    WindowPollGate gate;
    EXPECT_TRUE(gate.must_read({a, {}, {}}));
    gate.watch(made);
    ASSERT_EQ(gate.watched(), std::vector<HWND>{made});
    EXPECT_FALSE(gate.must_read({a, {}, {0}}));  // made hidden: nothing to read yet
    EXPECT_TRUE(gate.must_read({a, {}, {1}}));   // shown
    gate.watch(made);                             // made again: watched afresh, not twice
    ASSERT_EQ(gate.watched().size(), 1u);
    int reads = 0;
    for (int i = 0; i < kWatchNewWindowPolls; ++i) reads += gate.must_read({a, {}, {1}});
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(gate.watched().empty());
    EXPECT_FALSE(gate.must_read({a, {}, {}}));  // the watch ended: no change

    // A full read saw b in front with one window minimised: the same stamp is no change.
    gate.rebase(b, {3});
    EXPECT_FALSE(gate.must_read({b, {3}, {}}));
    gate.rebase(b, {1});
    EXPECT_TRUE(gate.must_read({b, {3}, {}}));  // minimised since that read
}

}  // namespace
}  // namespace vm
