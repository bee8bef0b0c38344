// The island on screen under Wine and Xvfb: its window, where it sits, what it paints and how
// the pill reacts to progress, hover, idle time and reloads.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "island/core/island_test_util.h"
#include "support/screen.h"

using namespace island_test;

namespace {

using vm::test::Rgb;
using vm::test::Screenshot;

bool Near(Rgb a, Rgb b, int tolerance = 24) { return vm::test::near_colour(a, b, tolerance); }

const Rgb kBlue{0x30, 0x60, 0xC0};
const Rgb kGreen{0x20, 0xA0, 0x40};
const std::string kCustomBlue = "Themes.ThemePreset=custom\r\nThemes.PillBgColor=#3060C0\r\n";
const std::string kCustomGreen = "Themes.ThemePreset=custom\r\nThemes.PillBgColor=#20A040\r\n";

class IslandWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        SetCursorPos(5, 1070);  // away from the island
    }
    void TearDown() override {
        StopIsland(island_);
        SetCursorPos(5, 1070);
    }
    void WriteIni(const std::string& keys) { WriteBytes(data_ / L"island.ini", "[Settings]\r\n" + keys); }
    // Called through ASSERT_NO_FATAL_FAILURE: an island that never started ends the test at once
    // instead of leaving it to wait for a pill that cannot come.
    void Start() {
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()}, {L"VELMORAN_PARENT_PID", std::nullopt}});
        ASSERT_TRUE(island_.started());
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    RECT WindowRect() const {
        RECT r{};
        GetWindowRect(Window(), &r);
        return r;
    }
    void Reload() {
        HANDLE reload = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Reload");
        ASSERT_NE(reload, nullptr);
        SetEvent(reload);
        CloseHandle(reload);
    }
    // Width of the run of `colour` through the pill's row at screen height `y`.
    int PillWidth(Rgb colour, int y) const {
        Screenshot shot;
        RECT w = WindowRect();
        int left = -1, right = -1;
        for (int x = std::max<int>(0, w.left); x < std::min<int>(shot.width(), w.right); ++x) {
            if (Near(shot.at(x, y), colour)) {
                if (left < 0) left = x;
                right = x;
            }
        }
        return left < 0 ? 0 : right - left + 1;
    }
    // Waits until the pill's width is inside [lo, hi] and no longer changes.
    bool PillWidthBetween(Rgb colour, int y, int lo, int hi) {
        int last = -1, same = 0;
        bool ok = WaitUntil([&] {
            int w = PillWidth(colour, y);
            same = (w == last) ? same + 1 : 0;
            last = w;
            return w >= lo && w <= hi && same >= 3;
        });
        if (!ok) ADD_FAILURE() << "pill width " << last << " not within " << lo << ".." << hi;
        return ok;
    }

    TempFolder temp_;
    std::filesystem::path data_;
    Child island_;
};

}  // namespace

TEST_F(IslandWindowTest, LayeredClickThroughWindowAtItsPlace) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HWND w = Window();
    wchar_t title[64] = {};
    GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"Velmoran Island");
    const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    const LONG_PTR want = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
    EXPECT_EQ(ex & want, want);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP, WS_POPUP);
    // Idle and not hovered: clicks go through.
    EXPECT_TRUE(WaitUntil([&] { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0; }));
    // No island.ini on a 1920x1080 work area: 936 x 364 centred, 8 pixels below the top.
    EXPECT_TRUE(WaitUntil([&] {
        RECT r = WindowRect();
        return r.left == 492 && r.top == 8 && r.right == 492 + 936 && r.bottom == 8 + 364;
    }));
}

TEST_F(IslandWindowTest, SizeScaleAndPositionMoveTheWindow) {
    struct Case { const char* keys; RECT want; };
    const Case cases[] = {
        {"Appearance.SizeScale=1.5\r\n", {272, 8, 272 + 1376, 8 + 524}},
        {"Appearance.Position=bottom-right\r\n", {996, 676, 996 + 936, 676 + 364}},
        {"Appearance.Position=top-left\r\nAppearance.OffsetY=12\r\n", {-12, 20, -12 + 936, 20 + 364}},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        WriteIni(c.keys);
        if (first) ASSERT_NO_FATAL_FAILURE(Start());
        else Reload();
        first = false;
        EXPECT_TRUE(WaitUntil([&] {
            RECT r = WindowRect();
            return EqualRect(&r, &c.want);
        })) << WindowRect().left << "," << WindowRect().top << "," << WindowRect().right << "," << WindowRect().bottom;
    }
}

TEST_F(IslandWindowTest, IdlePillShowsItsColourAndTheClock) {
    WriteIni(kCustomBlue);
    ASSERT_NO_FATAL_FAILURE(Start());
    // The idle pill is 36 high from y = 8 + 22.
    ASSERT_TRUE(PillWidthBetween(kBlue, 48, 72, 280));
    Screenshot shot;
    // The pill's left end, clear of the clock, in its colour at its place.
    RECT w = WindowRect();
    const int pillWidth = PillWidth(kBlue, 48);
    EXPECT_TRUE(Near(shot.at((w.left + w.right) / 2 - pillWidth / 2 + 8, 48), kBlue));
    // Clock ink: light pixels inside the pill.
    int ink = 0;
    for (int y = 32; y < 64; ++y) {
        for (int x = 900; x < 1020; ++x) {
            Rgb p = shot.at(x, y);
            if (p.r > 170 && p.g > 170 && p.b > 170) ++ink;
        }
    }
    EXPECT_GT(ink, 10);
}

TEST_F(IslandWindowTest, ProgressHoverAndLeave) {
    WriteIni(kCustomBlue + "Modules.Progress=1\r\nModules.Weather=0\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PillWidthBetween(kBlue, 50, 60, 200));
    const int idle = PillWidth(kBlue, 50);
    // Hovering the idle pill expands it to 380 (a little more while it pops); leaving
    // collapses it again.
    SetCursorPos(960, 45);
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, 376, 400));
    EXPECT_FALSE(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    SetCursorPos(5, 1070);
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, idle - 2, idle + 2));

    WriteBytes(data_ / L"island-state.ini", "[State]\r\nProgressPercent=50\r\n");
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, 228, 232));  // the progress activity's 230
    // A hovered activity pops a little and takes the pointer.
    SetCursorPos(960, 50);
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, 233, 238));
    EXPECT_FALSE(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    SetCursorPos(5, 1070);
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, 228, 232));
    WriteBytes(data_ / L"island-state.ini", "[State]\r\nProgressPercent=101\r\n");
    EXPECT_TRUE(PillWidthBetween(kBlue, 50, idle - 2, idle + 2));
}

TEST_F(IslandWindowTest, NoExpansionWithoutHoverExpand) {
    WriteIni(kCustomBlue + "Behavior.ExpandOnHover=0\r\nModules.Weather=0\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PillWidthBetween(kBlue, 45, 60, 200));
    const int idle = PillWidth(kBlue, 45);
    SetCursorPos(960, 48);
    // The window takes the pointer while hovered, but the pill keeps its size.
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    EXPECT_TRUE(PillWidthBetween(kBlue, 45, idle - 2, idle + 2));
}

TEST_F(IslandWindowTest, AutoHideAfterIdleTime) {
    // Long enough that a slow machine's polling cannot miss the island's return.
    WriteIni(kCustomBlue + "Behavior.AutoHideIdleSeconds=4\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    // A settings load brings a hidden island back (and it hides again after its time).
    Reload();
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
}

TEST_F(IslandWindowTest, ReloadRepaintsAndTheFileAloneDoesNothing) {
    WriteIni(kCustomBlue);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PillWidthBetween(kBlue, 48, 72, 280));
    WriteIni("Themes.ThemePreset=custom\r\nThemes.PillBgColor=#20A040\r\n");
    // Without the event: a repaint (hovering) still shows the old colour.
    SetCursorPos(960, 48);
    ASSERT_TRUE(PillWidthBetween(kBlue, 48, 370, 400));  // the contour takes a pixel at each end
    EXPECT_EQ(PillWidth(kGreen, 48), 0);
    SetCursorPos(5, 1070);
    Reload();
    EXPECT_TRUE(PillWidthBetween(kGreen, 48, 72, 280));
}

// Each reload that only moves the shown pill is drawn: a load published while a pass runs
// must not be painted with the settings of before and then forgotten.
TEST_F(IslandWindowTest, EveryReloadOfAlternatingPositionsIsDrawn) {
    const std::string keep = "Behavior.AutoHideIdleSeconds=0\r\n";
    const std::string positions[] = {"Appearance.Position=top-center\r\n", "Appearance.Position=bottom-center\r\n"};
    WriteIni(keep + positions[0]);
    ASSERT_NO_FATAL_FAILURE(Start());
    // Where each position puts the window once a reload of it has settled.
    auto settled_top = [&](LONG& out) {
        LONG last = LONG_MIN;
        int same = 0;
        return WaitUntil([&] {
            const LONG top = WindowRect().top;
            same = top == last ? same + 1 : 0;
            last = top;
            out = top;
            return same >= 5;
        });
    };
    LONG top[2] = {};
    ASSERT_TRUE(settled_top(top[0]));
    for (int want : {1, 0}) {
        WriteIni(keep + positions[want]);
        Reload();
        const LONG before = top[1 - want];
        ASSERT_TRUE(WaitUntil([&] { return WindowRect().top != before; }));
        ASSERT_TRUE(settled_top(top[want]));
    }
    ASSERT_NE(top[0], top[1]);

    int missed = 0;
    for (int i = 0; i < 200 && missed < 10; ++i) {
        const int want = i % 2;
        WriteIni(keep + positions[want]);
        Reload();
        // Nothing else repaints an idle pill soon; a lost reload stays where it was.
        if (!WaitUntil([&] { return WindowRect().top == top[want]; }, std::chrono::seconds(3))) {
            ++missed;
            ADD_FAILURE() << "reload " << i << " not drawn";
        }
    }
    EXPECT_EQ(missed, 0);
}

TEST_F(IslandWindowTest, RefusedBackdropLeavesNoBlackRectangles) {
    WriteIni(kCustomBlue + "Themes.BackdropMaterial=acrylic\r\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PillWidthBetween(kBlue, 48, 72, 280));
    // Where the system has no blur for them, the backdrop windows stay hidden.
    struct Found { DWORD pid; int visible; } found{island_.pid(), 0};
    EnumWindows([](HWND w, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Found*>(p);
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == f->pid && wcscmp(cls, L"VantaLoopBackdrop") == 0 && IsWindowVisible(w)) ++f->visible;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found.visible, 0);
    // The pill itself is painted as usual, and stays so: no frame drawn for a backdrop again.
    for (int shot = 0; shot < 20; ++shot) {
        SCOPED_TRACE(shot);
        ASSERT_GT(PillWidth(kBlue, 48), 60);
        Sleep(30);
    }
}

TEST_F(IslandWindowTest, ManualHidingAtStartOnlyWhenTheIslandMayHide) {
    // Never hiding by itself: a hide left in the state file is forgotten and the island shows.
    WriteBytes(data_ / L"island-state.ini", "[State]\r\nManuallyHidden=1\r\n");
    WriteIni(kCustomBlue);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(WaitUntil([&] { return IniValue(ReadBytes(data_ / L"island-state.ini"), "ManuallyHidden") == "0"; }));
    EXPECT_TRUE(PillWidthBetween(kBlue, 48, 72, 280));
    SignalIslandStop();
    ASSERT_EQ(island_.wait_exit(), 0u);

    // With an idle time the hide is honoured: the window exists but stays hidden.
    WriteBytes(data_ / L"island-state.ini", "[State]\r\nManuallyHidden=1\r\n");
    WriteIni(kCustomBlue + "Behavior.AutoHideIdleSeconds=30\r\n");
    island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                           {{L"APPDATA", temp_.path().wstring()}, {L"VELMORAN_PARENT_PID", std::nullopt}});
    ASSERT_TRUE(island_.started());
    int hiddenPolls = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const bool hidden = Window() != nullptr && !IsWindowVisible(Window()) && PillWidth(kBlue, 48) == 0;
        hiddenPolls = hidden ? hiddenPolls + 1 : 0;
        return hiddenPolls >= 20;
    }));
    EXPECT_EQ(IniValue(ReadBytes(data_ / L"island-state.ini"), "ManuallyHidden"), "1");
}

// A repaint puts the island back on top of the other topmost windows, but never over a
// screen-snipping tool's overlay, where it would land in the user's screenshot.
TEST_F(IslandWindowTest, AReloadRaisesTheIslandButNotOverASnippingTool) {
    WriteIni(kCustomBlue);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(PillWidthBetween(kBlue, 48, 72, 280));
    struct Case {
        const wchar_t* program;
        bool raised;
    };
    const Case cases[] = {{L"notes.exe", true}, {L"SnippingTool.exe", false}, {L"ScreenClippingHost.exe", false}};
    bool blue = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.program).string());
        Child front = StartProgramInFront(temp_.path(), c.program);
        ASSERT_TRUE(front.started());
        HWND frontWindow = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            frontWindow = ForegroundWindowOf(front.pid());
            return frontWindow && Above(frontWindow, Window());
        }));
        // The reload is drawn: the pill takes the other colour.
        blue = !blue;
        WriteIni(blue ? kCustomBlue : kCustomGreen);
        Reload();
        ASSERT_TRUE(PillWidthBetween(blue ? kBlue : kGreen, 48, 72, 280));
        if (c.raised) {
            EXPECT_TRUE(WaitUntil([&] { return Above(Window(), frontWindow); }));
        } else {
            // Through the re-assertion and its retry a quarter second later, and well beyond.
            const ULONGLONG start = GetTickCount64();
            while (GetTickCount64() - start < 1500 && !Above(Window(), frontWindow)) Sleep(50);
            EXPECT_FALSE(Above(Window(), frontWindow));
            EXPECT_TRUE(IsWindowVisible(Window()));
        }
        front.stop();
        ASSERT_TRUE(WaitUntil([&] { return !front.running(); }));
    }
}
