// The island program under Wine and Xvfb answering the pointer, keys, its menu, its hotkeys
// and system messages sent from this process.
#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include "island/core/island_test_util.h"
#include "support/input.h"
#include "support/screen.h"

using namespace island_test;

namespace {

using vm::test::Rgb;
using vm::test::Screenshot;

const Rgb kBlue{0x30, 0x60, 0xC0};
const std::string kCustomBlue = "Themes.ThemePreset=custom\r\nThemes.PillBgColor=#3060C0\r\nModules.Weather=0\r\n";
constexpr int kPillRow = 48;  // the idle pill is 36 high from y = 8 + 22

void Keys(std::initializer_list<WORD> down) {
    std::vector<INPUT> in;
    for (WORD vk : down) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        in.push_back(i);
    }
    for (auto it = down.end(); it != down.begin();) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = *--it;
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(UINT(in.size()), in.data(), sizeof(INPUT));
}

void Key(WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &i, sizeof i);
}

void MouseButton(DWORD downFlag, DWORD upFlag) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = downFlag;
    in[1].mi.dwFlags = upFlag;
    SendInput(2, in, sizeof(INPUT));
}

void MoveTo(int x, int y) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = LONG(x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
    i.mi.dy = LONG(y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
    i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &i, sizeof i);
}

// Clicks the shown menu's item `row` pixels below the menu's top (above its bottom when negative)
// and clicks again while the menu stays open. Keys sent once the menu shows can lose their
// choice: Wine takes the highlight away when the menu's window arrives under the pointer, and that
// may come after the first key. A click names its item by its own position; it chooses nothing only
// when that arrives between its press and its release, and then the menu is still there to click.
bool ClickMenuItem(int row) {
    return WaitUntil([&] {
        HWND menu = vm::test::shown_menu();
        if (!menu) return true;
        RECT r{};
        GetWindowRect(menu, &r);
        MoveTo(r.left + 24, row >= 0 ? r.top + row : r.bottom + row);
        MouseButton(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
        return WaitUntil([] { return vm::test::shown_menu() == nullptr; }, std::chrono::seconds(20));
    }, std::chrono::seconds(120));
}
constexpr int kFirstMenuItem = 11, kLastMenuItem = -11;  // the middle of a 16-pixel row inside the border

int VisibleMenus() {
    int n = 0;
    EnumWindows([](HWND w, LPARAM p) -> BOOL {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (wcscmp(cls, L"#32768") == 0 && IsWindowVisible(w)) ++*reinterpret_cast<int*>(p);
        return TRUE;
    }, LPARAM(&n));
    return n;
}

class IslandInputProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        MoveTo(5, 1070);
    }
    void TearDown() override {
        StopIsland(island_);
        if (GetKeyState(VK_CAPITAL) & 1) Keys({VK_CAPITAL});
        MoveTo(5, 1070);
    }
    void WriteIni(const std::string& keys) { WriteBytes(data_ / L"island.ini", "[Settings]\r\n" + keys); }
    // The shipped island, alone unless `extra` names a parent; it answers the live-state dump.
    void Start(const std::wstring& program = BinDir() + L"\\velmoran-island.exe", const ChildEnvironment& extra = {}) {
        ChildEnvironment env = {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_PARENT_PID", std::nullopt},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}};
        for (const auto& [name, value] : extra) env[name] = value;
        island_ = Child::start(program, L"", env);
        ASSERT_TRUE(island_.started());
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }));
    }
    // The island's UI-thread values (the current page, the text entry) from its live-state dump.
    std::string Ui() const { return JsonSection(DumpLiveState(Window(), dump_), "ui"); }
    double UiNumber(const std::string& key) const { return JsonNumber(Ui(), key).value_or(-1); }
    void Reload() {
        HANDLE reload = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\Velmoran.Island.Reload");
        ASSERT_NE(reload, nullptr);
        SetEvent(reload);
        CloseHandle(reload);
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    std::string State() const { return ReadBytes(data_ / L"island-state.ini"); }
    int PillWidth(int y = kPillRow) const {
        Screenshot shot;
        RECT w{};
        GetWindowRect(Window(), &w);
        int left = -1, right = -1;
        for (int x = std::max<int>(0, w.left); x < std::min<int>(shot.width(), w.right); ++x) {
            if (vm::test::near_colour(shot.at(x, y), kBlue)) {
                if (left < 0) left = x;
                right = x;
            }
        }
        return left < 0 ? 0 : right - left + 1;
    }
    // The settled width (three equal readings in a row).
    int SettledWidth() {
        int last = -1, same = 0;
        WaitUntil([&] {
            const int w = PillWidth();
            same = w == last ? same + 1 : 0;
            last = w;
            return w > 0 && same >= 3;
        });
        return last;
    }
    bool WidthReaches(const std::function<bool(int)>& ok) {
        return WaitUntil([&] { return ok(PillWidth()); });
    }
    POINT PillCentre() const {
        RECT w{};
        GetWindowRect(Window(), &w);
        return {(w.left + w.right) / 2, kPillRow};
    }

    TempFolder temp_;
    std::filesystem::path data_;
    std::filesystem::path dump_ = temp_.path() / L"live.json";
    Child island_;
};

// Holds the island's UI thread still while it lives: a frame that takes that long.
class SlowFrame {
public:
    explicit SlowFrame(HWND island)
        : thread_(OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(island, nullptr))) {
        if (thread_ && SuspendThread(thread_) == DWORD(-1)) {
            CloseHandle(thread_);
            thread_ = nullptr;
        }
    }
    ~SlowFrame() {
        if (!thread_) return;
        ResumeThread(thread_);
        CloseHandle(thread_);
    }
    SlowFrame(const SlowFrame&) = delete;
    SlowFrame& operator=(const SlowFrame&) = delete;
    bool held() const { return thread_ != nullptr; }

private:
    HANDLE thread_;
};

TEST_F(IslandInputProcess, OnlyTheDrawnPillTakesThePointer) {
    WriteIni(kCustomBlue);
    Start();
    ASSERT_GT(SettledWidth(), 0);
    RECT w{};
    GetWindowRect(Window(), &w);
    const POINT c = PillCentre();
    EXPECT_EQ(SendMessageW(Window(), WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), HTCLIENT);
    EXPECT_EQ(SendMessageW(Window(), WM_NCHITTEST, 0, MAKELPARAM(w.left + 40, w.top + 40)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(Window(), WM_NCHITTEST, 0, MAKELPARAM(c.x, w.bottom - 30)), HTTRANSPARENT);
    EXPECT_EQ(SendMessageW(Window(), WM_NCHITTEST, 0, MAKELPARAM(c.x + 200, c.y)), HTTRANSPARENT);
}

TEST_F(IslandInputProcess, CopyDataIsRefusedWithoutTheParent) {
    Start();
    // This process is not the island's parent (the island runs without the variable).
    HWND own = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    char bytes[8] = {};
    COPYDATASTRUCT cds{1, sizeof bytes, bytes};
    EXPECT_EQ(SendMessageW(Window(), WM_COPYDATA, WPARAM(own), LPARAM(&cds)), FALSE);
    EXPECT_EQ(SendMessageW(Window(), WM_COPYDATA, 0, LPARAM(&cds)), FALSE);
    DestroyWindow(own);
    EXPECT_TRUE(IsWindow(Window()));
}

TEST_F(IslandInputProcess, DeviceArrivalShowsForItsTime) {
    WriteIni(kCustomBlue);
    Start();
    const int idle = SettledWidth();
    ASSERT_GT(idle, 0);
    // Wine delivers a null lParam as a zeroed header: an unnamed device.
    SendMessageW(Window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_TRUE(WidthReaches([&](int w) { return w > idle + 20; }));
    EXPECT_TRUE(WidthReaches([&](int w) { return std::abs(w - idle) <= 2; }));
}

TEST_F(IslandInputProcess, CapsLockShowsOnReleaseAndNotWhenSwitchedOff) {
    WriteIni(kCustomBlue);
    Start();
    const int idle = SettledWidth();
    ASSERT_GT(idle, 0);
    // The hook thread installs its hook shortly after the window exists: press until seen.
    bool shown = false;
    for (int i = 0; i < 10 && !shown; ++i) {
        Key(VK_CAPITAL, false);
        // Held: nothing yet.
        EXPECT_LE(std::abs(PillWidth() - idle), 2);
        Key(VK_CAPITAL, true);
        shown = WaitUntil([&] { return PillWidth() > idle + 20; }, std::chrono::seconds(3));
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(WidthReaches([&](int w) { return std::abs(w - idle) <= 2; }));
    // The same reload turns the pill green, so its publication can be seen.
    WriteIni("Themes.ThemePreset=custom\r\nThemes.PillBgColor=#20A040\r\nModules.Weather=0\r\nModules.CapsLock=0\r\n");
    Reload();
    const POINT c = PillCentre();
    const int x = c.x - idle / 2 + 8;
    ASSERT_TRUE(WaitUntil([&] { return vm::test::near_colour(Screenshot().at(x, kPillRow), Rgb{0x20, 0xA0, 0x40}); }));
    const Rgb green{0x20, 0xA0, 0x40};
    auto greenWidth = [&] {
        Screenshot shot;
        RECT w{};
        GetWindowRect(Window(), &w);
        int n = 0;
        for (int px = std::max<int>(0, w.left); px < std::min<int>(shot.width(), w.right); ++px) {
            n += vm::test::near_colour(shot.at(px, kPillRow), green);
        }
        return n;
    };
    const int greenIdle = greenWidth();
    Keys({VK_CAPITAL});
    EXPECT_FALSE(WaitUntil([&] { return greenWidth() > greenIdle + 20; }, std::chrono::seconds(3)));
}

TEST_F(IslandInputProcess, HideShowHotkeyFollowsItsModifiers) {
    WriteIni(kCustomBlue);
    Start();
    ASSERT_GT(SettledWidth(), 0);
    Keys({VK_CONTROL, VK_MENU, 'D'});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    EXPECT_EQ(IniValue(State(), "ManuallyHidden"), std::optional<std::string>("1"));
    Keys({VK_CONTROL, VK_MENU, 'D'});
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
    EXPECT_EQ(IniValue(State(), "ManuallyHidden"), std::optional<std::string>("0"));
    WriteIni(kCustomBlue + "Shortcuts.HideShowModifiers=ctrl_shift\r\n");
    Reload();
    // The new combination hides once the reload re-registered it; the old one no longer does.
    EXPECT_TRUE(WaitUntil([&] {
        Keys({VK_CONTROL, VK_SHIFT, 'D'});
        return WaitUntil([&] { return !IsWindowVisible(Window()); }, std::chrono::seconds(1));
    }));
    Keys({VK_CONTROL, VK_SHIFT, 'D'});
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Window()) != FALSE; }));
    Keys({VK_CONTROL, VK_MENU, 'D'});
    EXPECT_FALSE(WaitUntil([&] { return !IsWindowVisible(Window()); }, std::chrono::seconds(2)));
}

TEST_F(IslandInputProcess, RightClickMenuHides) {
    WriteIni(kCustomBlue);
    Start();
    ASSERT_GT(SettledWidth(), 0);
    const POINT c = PillCentre();
    MoveTo(c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(WaitUntil([] {
        HWND m = FindWindowW(L"#32768", nullptr);
        return m && IsWindowVisible(m);
    }));
    ASSERT_TRUE(ClickMenuItem(kFirstMenuItem));  // "Hide Island"
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    EXPECT_EQ(IniValue(State(), "ManuallyHidden"), std::optional<std::string>("1"));
}

TEST_F(IslandInputProcess, MenuOpensTheSettingsProgramBesideTheIsland) {
    const std::filesystem::path bin = temp_.path() / L"bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(std::filesystem::path(BinDir()) / L"velmoran-island.exe", bin / L"velmoran-island.exe");
    std::filesystem::copy_file(std::filesystem::path(TestBinDir()) / L"island_fake_settings.exe",
                               bin / L"velmoran-settings.exe");
    WriteIni(kCustomBlue);
    Start((bin / L"velmoran-island.exe").wstring());
    ASSERT_GT(SettledWidth(), 0);
    const POINT c = PillCentre();
    MoveTo(c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(WaitUntil([] {
        HWND m = FindWindowW(L"#32768", nullptr);
        return m && IsWindowVisible(m);
    }));
    ASSERT_TRUE(ClickMenuItem(kLastMenuItem));  // "Open Velmoran Settings"
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(temp_.path() / L"settings-started"); }));
}

TEST_F(IslandInputProcess, ClickExpandsWithHoverExpansionOff) {
    WriteIni(kCustomBlue + "Behavior.ExpandOnHover=0\r\n");
    Start();
    const int idle = SettledWidth();
    ASSERT_GT(idle, 0);
    const POINT c = PillCentre();
    MoveTo(c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    EXPECT_LE(std::abs(SettledWidth() - idle), 2);
    MouseButton(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WidthReaches([&](int w) { return w > idle + 100; }));
    // The click was handled and the foreground stayed where it was.
    EXPECT_NE(GetForegroundWindow(), Window());
}

TEST_F(IslandInputProcess, AutoHiddenIslandWakesOnThePointer) {
    WriteIni(kCustomBlue + "Behavior.AutoHideIdleSeconds=2\r\n");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    // The hook thread installs its hook once the island hid: move until seen.
    EXPECT_TRUE(WaitUntil([&] {
        MoveTo(960, 1);
        MoveTo(962, 2);
        return WaitUntil([&] { return IsWindowVisible(Window()) != FALSE; }, std::chrono::seconds(1));
    }));
}

TEST_F(IslandInputProcess, APointerRestingInTheWakeAreaKeepsTheIslandUntilItLeaves) {
    WriteIni(kCustomBlue + "Behavior.AutoHideIdleSeconds=2\r\n");
    Start();
    // In the wake rectangle (the top 64 pixels) but above the pill (from y = 30), for three idle
    // periods: the pill keeps its width all along instead of collapsing and growing again.
    MoveTo(960, 16);
    const int idle = SettledWidth();
    ASSERT_GT(idle, 0);
    int narrowest = idle;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
         std::chrono::steady_clock::now() < end;) {
        narrowest = std::min(narrowest, PillWidth());
    }
    EXPECT_GE(narrowest, idle - 2);
    MoveTo(5, 1070);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
}

TEST_F(IslandInputProcess, NoWakeWithUnhideOnHoverOff) {
    WriteIni(kCustomBlue + "Behavior.AutoHideIdleSeconds=2\r\nBehavior.UnhideOnHover=0\r\n");
    Start();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    EXPECT_FALSE(WaitUntil([&] {
        MoveTo(960, 1);
        MoveTo(962, 2);
        return IsWindowVisible(Window()) != FALSE;
    }, std::chrono::seconds(3)));
}

TEST_F(IslandInputProcess, MenuTransparencyDrawsThePillAtItAndStoresIt) {
    WriteIni(kCustomBlue);
    Start();
    ASSERT_GT(SettledWidth(), 0);
    const POINT c = PillCentre();
    const int x = c.x - SettledWidth() / 2 + 8;  // the pill's left end, clear of the clock
    const Rgb before = Screenshot().at(x, kPillRow);
    MoveTo(c.x, c.y);
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    // Keys go only to a menu that has kept the keyboard (Wine may cancel it as the focus moves
    // late); a cancelled menu is opened again.
    ASSERT_TRUE(WaitUntil([&] {
        if (!vm::test::shown_menu()) {
            MoveTo(c.x, c.y);
            MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            WaitUntil([] { return vm::test::shown_menu() != nullptr; }, std::chrono::seconds(5));
        }
        return vm::test::menu_keeps_keys();
    }, std::chrono::seconds(60)));
    // From the bottom: Open Velmoran Settings, Theme, Transparency; then 100%, 85%, 70%, 55%.
    for (WORD k : {VK_UP, VK_UP, VK_UP, VK_RIGHT}) {
        Keys({k});
        Sleep(150);
    }
    ASSERT_TRUE(WaitUntil([] { return VisibleMenus() >= 2 && vm::test::menu_keeps_keys(); }));
    for (WORD k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
        Keys({k});
        Sleep(150);
    }
    EXPECT_TRUE(WaitUntil([&] { return IniValue(State(), "PillOpacityOverride") == std::optional<std::string>("55"); }))
        << State();
    MoveTo(5, 1070);
    // Under bare Xvfb the window's alpha shows as a darker colour over black; the body's own
    // alpha follows the same opacity, so the pill shows at about 0.55 x 0.55 of its colour.
    EXPECT_TRUE(WaitUntil([&] {
        const Rgb now = Screenshot().at(x, kPillRow);
        return now.b > 0 && now.b < before.b * 0.5 && now.b > before.b * 0.2;
    })) << before.b << " -> " << Screenshot().at(x, kPillRow).b;
}

TEST_F(IslandInputProcess, WheelNotchesCountFromTheirArrivalWhileFramesAreSlow) {
    WriteIni(kCustomBlue);  // pages: clock, calendar, hardware
    Start();
    const int idle = SettledWidth();
    ASSERT_GT(idle, 0);
    const UINT dump = RegisterWindowMessageW(L"Velmoran.TestDumpLiveState");
    struct Case {
        int gapMs;
        double pages;
        double least, most;  // the gap the posts must keep for the case to count
    };
    using Clock = std::chrono::steady_clock;
    // A notch within 85 ms of the last switch switches nothing; one 120 ms later switches again.
    for (const Case c : {Case{20, 1, 0, 70}, Case{50, 1, 0, 70}, Case{120, 2, 100, 200}}) {
        SCOPED_TRACE(c.gapMs);
        // A loaded machine may stretch the sleep between the posts: such a try does not count.
        bool kept = false;
        for (int attempt = 0; attempt < 5 && !kept; ++attempt) {
            // Expanded on its first page (collapsing between cases brings it back there).
            const POINT p = PillCentre();
            MoveTo(p.x, p.y);
            ASSERT_TRUE(WidthReaches([&](int w) { return w > idle + 100; }));
            ASSERT_TRUE(WaitUntil([&] { return UiNumber("currentPage") == 0; }));
            const WPARAM down = MAKEWPARAM(0, WORD(-WHEEL_DELTA));
            const Clock::time_point first = Clock::now();
            PostMessageW(Window(), WM_MOUSEWHEEL, down, MAKELPARAM(p.x, p.y));
            Sleep(c.gapMs);
            double gap = 0;
            {
                // The second notch arrives during a frame that takes 300 ms: it is handled that
                // much after the first.
                SlowFrame slow(Window());
                ASSERT_TRUE(slow.held());
                const Clock::time_point before = Clock::now();
                PostMessageW(Window(), WM_MOUSEWHEEL, down, MAKELPARAM(p.x, p.y));
                gap = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
                kept = std::chrono::duration<double, std::milli>(before - first).count() >= c.least && gap <= c.most;
                Sleep(300);
            }
            // A dump posted behind the notches is written once both were handled.
            std::filesystem::remove(dump_);
            PostMessageW(Window(), dump, 0, 0);
            ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dump_); }));
            if (kept) {
                EXPECT_EQ(JsonNumber(JsonSection(ReadBytes(dump_), "ui"), "currentPage"), c.pages) << gap << " ms";
            }
            MoveTo(5, 1070);
            ASSERT_TRUE(WidthReaches([&](int w) { return std::abs(w - idle) <= 2; }));
        }
        EXPECT_TRUE(kept) << "the posts never kept their gap";
    }
}

TEST_F(IslandInputProcess, HideShowHotkeyShowsTheIslandOverAFullScreenWindow) {
    WriteIni(kCustomBlue);
    Start();
    ASSERT_GT(SettledWidth(), 0);
    HWND full = CreateWindowExW(0, L"STATIC", L"full screen", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(full, nullptr);
    SetForegroundWindow(full);
    EXPECT_TRUE(WaitUntil([&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return !IsWindowVisible(Window());
    }));
    Keys({VK_CONTROL, VK_MENU, 'D'});
    EXPECT_TRUE(WaitUntil([&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return IsWindowVisible(Window()) != FALSE;
    }));
    EXPECT_EQ(IniValue(State(), "ManuallyHidden"), std::optional<std::string>("0"));
    DestroyWindow(full);
}

// The island as a user finds it in a fresh session: started alone (no parent, nothing of ours in
// front) or under a stand-in dock whose windows are hidden, as the dock's are.
enum class Parent { None, FakeDock };

class IslandStartedAs : public IslandInputProcess, public ::testing::WithParamInterface<Parent> {
protected:
    void StartAsUserWould() {
        ChildEnvironment extra;
        if (GetParam() == Parent::FakeDock) {
            dock_ = Child::start(TestBinDir() + L"\\fake_dock.exe", L"\"" + (temp_.path() / L"dock.log").wstring() + L"\"");
            ASSERT_TRUE(dock_.started());
            ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }));
            extra[L"VELMORAN_PARENT_PID"] = std::to_wstring(dock_.pid());
        }
        Start(BinDir() + L"\\velmoran-island.exe", extra);
    }
    void TearDown() override {
        IslandInputProcess::TearDown();
        dock_.stop();
    }
    // The pill's middle as hit testing finds it along its row: the first and last points the
    // island takes.
    POINT HitPill() const {
        RECT w{};
        GetWindowRect(Window(), &w);
        int left = -1, right = -1;
        for (int x = w.left; x < w.right; x += 2) {
            if (SendMessageW(Window(), WM_NCHITTEST, 0, MAKELPARAM(x, kPillRow)) == HTCLIENT) {
                if (left < 0) left = x;
                right = x;
            }
        }
        return {left < 0 ? -1 : (left + right) / 2, kPillRow};
    }
    Child dock_;
};

TEST_P(IslandStartedAs, LookupEntryTakesAndKeepsTheKeyboard) {
    WriteIni(kCustomBlue + "Modules.QuickLookup=1\r\n");
    StartAsUserWould();
    ASSERT_GT(SettledWidth(), 0);
    Keys({VK_CONTROL, VK_MENU, VK_SPACE});
    ASSERT_TRUE(WaitUntil([&] { return UiNumber("textEntryActive") == 1 && GetForegroundWindow() == Window(); }))
        << Ui() << " foreground " << GetForegroundWindow();
    // Typed as a user types: the keys reach the field, which stays open and in front.
    for (WORD k : {'C', 'A', 'T'}) Keys({k});
    EXPECT_TRUE(WaitUntil([&] { return Ui().find("\"lookupText\":\"cat\"") != std::string::npos; })) << Ui();
    EXPECT_EQ(UiNumber("textEntryActive"), 1) << Ui();
    EXPECT_EQ(GetForegroundWindow(), Window());
    Keys({VK_ESCAPE});
    EXPECT_TRUE(WaitUntil([&] { return UiNumber("textEntryActive") == 0; })) << Ui();
    // The hotkey message itself opens it again.
    PostMessageW(Window(), WM_HOTKEY, 2, 0);
    EXPECT_TRUE(WaitUntil([&] { return UiNumber("textEntryActive") == 1 && GetForegroundWindow() == Window(); }));
    Keys({'O'});
    EXPECT_TRUE(WaitUntil([&] { return Ui().find("\"lookupText\":\"o\"") != std::string::npos; })) << Ui();
}

TEST_P(IslandStartedAs, ContextMenuTakesAndKeepsTheKeyboard) {
    WriteIni(kCustomBlue);
    StartAsUserWould();
    ASSERT_GT(SettledWidth(), 0);
    const POINT pill = HitPill();
    ASSERT_GE(pill.x, 0);
    MoveTo(pill.x, pill.y);
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    // One right-click: the menu opens and keeps the keyboard (it is not opened again).
    MouseButton(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(WaitUntil([] { return vm::test::shown_menu() != nullptr; }));
    ASSERT_TRUE(WaitUntil([] { return vm::test::shown_menu() == nullptr || vm::test::menu_keeps_keys(); }));
    ASSERT_TRUE(vm::test::shown_menu()) << "the menu closed by itself";
    Keys({VK_DOWN});  // "Hide Island"
    Keys({VK_RETURN});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Window()); }));
    EXPECT_EQ(IniValue(State(), "ManuallyHidden"), std::optional<std::string>("1"));
}

INSTANTIATE_TEST_SUITE_P(Started, IslandStartedAs, ::testing::Values(Parent::None, Parent::FakeDock),
                         [](const ::testing::TestParamInfo<Parent>& info) {
                             return std::string(info.param == Parent::None ? "Alone" : "UnderAFakeDock");
                         });

}  // namespace
