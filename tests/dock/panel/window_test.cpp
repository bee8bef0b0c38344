// The panel window under Wine: placement, closing by request, Escape, an outside click and the
// wheel (input injected with SendInput), the hooks' all-or-nothing install, every command with
// its optimistic change and worker, and "Clear all" reaching an island stand-in.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>

#include "dock/notifications/fake_source.h"
#include "dock/system/fake_system.h"
#include "notifications/notification_env.h"
#include "panel/panel_commands.h"
#include "panel/panel_window.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_services.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "system/quick_status.h"
#include "system/status_workers.h"

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// A bounded round. Timer ticks come only once nothing is posted or queued, so everything posted
// before is handled; but the tests' clock stands still, so a closing panel presents on every 15 ms
// tick, and when a present takes longer than that (a loaded machine) its timer is due again at
// once and the queue never runs dry: a few ticks end the round.
void pump(const std::function<bool(const MSG&)>& stop = nullptr) {
    MSG msg;
    int ticks = 0;
    // The 500 messages and 4 ticks are caps; an empty queue ends the round earlier. Fetching
    // messages is also what lets this thread's low-level hooks run.
    for (int n = 0; n < 500 && ticks < 4 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_TIMER) ++ticks;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (stop && stop(msg)) return;
    }
}

// Waits while this thread's messages (and so its low-level hooks) are served.
bool pump_until(const std::function<bool()>& condition) {
    return wait_until([&] {
        pump();
        return condition();
    });
}

// Input sent from another thread, so this one is free to run its hooks meanwhile.
// The hooks run on this thread while it serves its messages, as the dock's loop does.
void send_input(std::vector<INPUT> inputs, const std::function<bool()>& done) {
    // One call inserts the whole batch in order, with no other input between a press and its
    // release. The wait that follows runs the hooks; with a condition that is true at once it
    // amounts to little more than one pump, so such callers go on to settle().
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    EXPECT_TRUE(pump_until(done));
}

// After input that must change nothing: the hooks have run once a message posted after it
// comes back (input is handled before posted messages only when it is queued first, so a
// second round is waited for).
void settle() {
    for (int round = 0; round < 2; ++round) {
        static const UINT marker = RegisterWindowMessageW(L"Velmoran.TestPanelSettle");
        // A message-only window of this round's own receives the marker. It is matched by window
        // as well as by number, so a marker left from another round cannot end this one.
        HWND sink = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        PostMessageW(sink, marker, 0, 0);
        bool seen = false;
        wait_until([&] {
            pump([&](const MSG& msg) { return seen = msg.hwnd == sink && msg.message == marker; });
            return seen;
        });
        DestroyWindow(sink);
    }
}

INPUT key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}
// The position fields stay 0, so without the absolute flag a click lands wherever SetCursorPos
// last put the pointer. For the wheel, data holds the signed turn cast to DWORD.
INPUT mouse(DWORD flags, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    return in;
}

// take() empties the list as it returns it, so each check sees just the calls since the one
// before. Both methods hold the lock, so calls may be added from another thread.
struct Recorded {
    std::mutex lock;
    std::vector<std::string> calls;
    void add(std::string s) {
        std::lock_guard hold(lock);
        calls.push_back(std::move(s));
    }
    std::vector<std::string> take() {
        std::lock_guard hold(lock);
        return std::exchange(calls, {});
    }
};

class FakeEndpoint final : public PanelEndpointVolume {
public:
    // The log is kept by reference and must outlive the endpoint. The muted state is fixed here:
    // unmute() is recorded but does not change what muted() answers.
    FakeEndpoint(Recorded& log, bool muted) : log_(log), muted_(muted) {}
    // Logged as a whole percentage; adding 0.5 rounds before the cast cuts the fraction, so 0.25
    // gives "level 25".
    void set_level(float level) override { log_.add("level " + std::to_string(int(level * 100 + 0.5f))); }
    bool muted() override { return muted_; }
    void unmute() override { log_.add("unmute"); }

private:
    Recorded& log_;
    bool muted_;
};

// Runs the real panel window over fakes for the status environment, the shell, the clock and the
// notification posts. These are installed globally, so SetUp keeps the previous environment, shell
// and platform, and TearDown puts them back.
class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        reset_quick_status_for_tests();
        test::reset_centre();
        (void)take_notification_requests();
        dock_globals().ui_language = 2;
        // A worker's job is counted and then dropped, never run, so a test sees the optimistic
        // change alone. The count rises even when start_ok_ is false and the start is refused.
        StatusEnvironment env{&fake_, &sleeper_, [] { return panel_window(); },
                              [this](std::function<void()>) {
                                  ++started_;
                                  return start_ok_.load();
                              }};
        previous_env_ = use_status_environment(env);
        PanelShell shell;
        shell.shell_execute = [this](const std::string& verb, const std::string& target) { shell_.add(verb + " " + target); };
        shell.open_network_list = [this] { shell_.add("network list"); };
        shell.set_master_mute = [this](bool m) { shell_.add(m ? "mute" : "unmute all"); };
        // Each opening makes a new endpoint with endpoint_muted_ as it is at that moment, so a
        // test can change the flag between two slider moves.
        shell.open_endpoint_volume = [this]() -> std::unique_ptr<PanelEndpointVolume> {
            return std::make_unique<FakeEndpoint>(shell_, endpoint_muted_);
        };
        previous_shell_ = use_panel_shell(shell);
        PanelPlatform platform;
        // The clock is a fixed base plus offset_ms_ and moves only through advance(), which keeps
        // animation and guard times exact on a slow machine.
        platform.now = [this] { return PanelClock::time_point{} + 1h + offset(); };
        previous_platform_ = use_panel_platform(platform);
        notification_options().notify_window = posts_.window();
    }
    void TearDown() override {
        // The panel goes away and its messages are pumped while the fakes are still in place; only
        // then are the old ones restored. The fakes' lambdas hold this fixture's address, so none
        // may stay installed after it.
        hide_panel();
        pump();
        use_panel_platform(previous_platform_);
        use_panel_shell(previous_shell_);
        use_status_environment(previous_env_);
        notification_options().notify_window = nullptr;
        airplane_requested() = false;
        reset_quick_status_for_tests();
        test::reset_centre();
        (void)take_notification_requests();
    }
    std::chrono::milliseconds offset() const { return std::chrono::milliseconds(offset_ms_.load()); }
    void advance(int ms) { offset_ms_ += ms; }

    // toggle_panel closes when the same page is already open, so a test wanting a fresh opening of
    // that page calls hide_panel() first. The default anchor goes with the bottom edge, 0.
    bool open(PanelPage page, PointI anchor = {960, 1040}, std::uint8_t edge = 0) {
        return toggle_panel(static_cast<std::uint8_t>(page), anchor, edge, 0);
    }
    // A snapshot, to be fetched again after each change. With no panel the test is marked failed
    // but goes on with an empty view, rather than dereferencing an empty result.
    PanelView view() {
        auto v = panel_view_copy();
        EXPECT_TRUE(v);
        return v ? *v : PanelView{};
    }

    // Declared ahead of fake_ and sleeper_, whose initialisers use it: members are built in order
    // of declaration.
    test::StepLog log_;
    test::FakeSystemControls fake_{log_};
    test::FakeSleeper sleeper_{log_};
    test::PostCounter posts_;
    Recorded shell_;
    std::atomic<int> started_{0};
    std::atomic<bool> start_ok_{true};
    std::atomic<long long> offset_ms_{0};
    bool endpoint_muted_ = false;
    StatusEnvironment previous_env_;
    PanelShell previous_shell_;
    PanelPlatform previous_platform_;
};

RectI window_rect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return RectI{r.left, r.top, r.right, r.bottom};
}

TEST_F(PanelWindow, OpensBesideTheAnchorTogglesAndSwitches) {
    ASSERT_TRUE(open(PanelPage::Sound));
    HWND w = panel_window();
    ASSERT_TRUE(w);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    EXPECT_STREQ(cls, L"VelmoranMacPanel");
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    PanelView v = view();
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_EQ(v.panel_rect.width(), 304);
    // 960 - 152 = 808 when the screen is wide enough; otherwise the 8 pixel margin at the right
    // decides. The bottom follows in the same way from 1040 - 10 = 1030.
    EXPECT_EQ(v.panel_rect.left, std::min(960 - 152, sw - 304 - 8));
    EXPECT_EQ(v.panel_rect.bottom, std::min(1030, GetSystemMetrics(SM_CYSCREEN) - 8));
    EXPECT_EQ(v.anchor_rect, (RectI{924, 1004, 996, 1076}));
    const RectI r = window_rect(w);
    // The window is 28 pixels larger than the panel body on every side, so window and body
    // coordinates differ by that much; the pointer tests below aim with panel_rect.
    EXPECT_EQ(r, (RectI{v.panel_rect.left - 28, v.panel_rect.top - 28, v.panel_rect.right + 28, v.panel_rect.bottom + 28}));
    EXPECT_EQ(current_panel_page(), 1);

    // Another page replaces the view at once; the same page again closes it.
    ASSERT_TRUE(open(PanelPage::Notifications));
    EXPECT_EQ(current_panel_page(), 3);
    EXPECT_EQ(view().panel_rect.width(), 360);
    // toggle_panel reports true for closing too. The page reads 255 at once, while is_panel_open()
    // stays true until the fade is over, so the two answer different questions.
    ASSERT_TRUE(open(PanelPage::Notifications));
    EXPECT_EQ(current_panel_page(), 255);
    EXPECT_TRUE(is_panel_open());  // still fading
    // Past the 140 ms fade, so the next tick can finish it and hide the window.
    advance(150);
    EXPECT_TRUE(pump_until([] { return !is_panel_open(); }));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(panel_window(), w);  // kept for the next open
}

TEST_F(PanelWindow, PlacementClampsOnEveryEdge) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        PointI anchor;
        std::uint8_t edge;
        int left, top;  // -1: compare the right or bottom with the screen
    };
    // The height depends on the page's content, so one opening measures it before the expected
    // places are worked out.
    ASSERT_TRUE(open(PanelPage::Sound, {5, 5}, 1));
    const int h = view().panel_rect.height();
    // First row: 5 - 152 is off the screen, so left becomes 8, and top is 5 + 10 = 15. Second:
    // right stops at sw - 8 and bottom is 10 above the anchor. Third: left is 5 + 10 = 15 and the
    // panel is centred on the anchor's height. Fourth: right is 10 before the anchor, and the top,
    // which would be above the screen, becomes 8.
    const Case cases[] = {
        {{5, 5}, 1, 8, 15},
        {{sw - 5, sh - 5}, 0, sw - 8 - 304, sh - 5 - 10 - h},
        {{5, sh / 2}, 2, 15, sh / 2 - h / 2},
        {{sw - 5, 3}, 3, sw - 5 - 10 - 304, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edge));
        hide_panel();
        ASSERT_TRUE(open(PanelPage::Sound, c.anchor, c.edge));
        const PanelView v = view();
        EXPECT_EQ(v.panel_rect.left, c.left);
        EXPECT_EQ(v.panel_rect.top, c.top);
    }
}

TEST_F(PanelWindow, CloseRequestsEscapeAndOutsideClicks) {
    ASSERT_TRUE(open(PanelPage::Sound));
    ASSERT_TRUE(panel_hooks_installed());
    // The click that opened the panel must not close it.
    PostMessageW(panel_window(), WM_PANEL_CLOSE_REQUEST, 0, 0);
    // The request is only queued so far. pump() handles it after the clock has moved, hence at 299
    // ms, and it is dropped; two milliseconds later, at 301, Escape gets through.
    advance(299);
    pump();
    EXPECT_EQ(current_panel_page(), 1);
    advance(2);
    send_input({key(VK_ESCAPE, false), key(VK_ESCAPE, true)}, [] { return current_panel_page() == 255; });
    EXPECT_EQ(current_panel_page(), 255);
    advance(150);
    ASSERT_TRUE(pump_until([] { return !is_panel_open(); }));
    EXPECT_FALSE(panel_hooks_installed());

    // A click inside the anchor square leaves it to the dock; one outside closes.
    ASSERT_TRUE(open(PanelPage::Sound));
    advance(400);
    // The anchor square spans 924 to 996 by 1004 to 1076, so this point is inside it.
    SetCursorPos(980, 1060);
    send_input({mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)}, [] { return true; });
    settle();
    EXPECT_EQ(current_panel_page(), 1);
    SetCursorPos(100, 100);
    send_input({mouse(MOUSEEVENTF_RIGHTDOWN), mouse(MOUSEEVENTF_RIGHTUP)},
                     [] { return current_panel_page() == 255; });
    // Escape while closing changes nothing more.
    send_input({key(VK_ESCAPE, false), key(VK_ESCAPE, true)}, [] { return true; });
    settle();
    // The clock has not moved since the close began, so the fade is still at its start; a second
    // Escape must not cut it short and hide the panel.
    EXPECT_TRUE(is_panel_open());
}

TEST_F(PanelWindow, ClosingDuringTheOpeningFadesFromTheValueReached) {
    ASSERT_TRUE(open(PanelPage::Sound));
    // 100 of 180 ms give 1 - (80/180)^3 = 0.912. close_panel() takes effect here, although a
    // posted request is still dropped at 299 ms: that guard does not cover this direct call.
    advance(100);
    close_panel();
    const PanelView v = view();
    ASSERT_TRUE(v.closing_since);
    EXPECT_NEAR(v.value_at_close, 0.912f, 0.002f);
}

TEST_F(PanelWindow, TheCloseButtonClosesWithARealClick) {
    ASSERT_TRUE(open(PanelPage::Sound));
    advance(400);
    const PanelView v = view();
    // The close button's centre: (W - 21, 28) in the body.
    SetCursorPos(v.panel_rect.right - 21, v.panel_rect.top + 28);
    send_input({mouse(MOUSEEVENTF_MOVE, 0), mouse(MOUSEEVENTF_LEFTDOWN), mouse(MOUSEEVENTF_LEFTUP)},
                     [] { return current_panel_page() == 255; });
}

Notification note(std::uint32_t id, const std::string& app) {
    Notification n;
    n.id = id;
    n.app_name = app;
    n.app_id = app + ".id";
    n.title = "Title " + std::to_string(id);
    n.body = std::string(80, 'b');
    return n;
}

void fill_centre(int count) {
    auto& c = notification_center();
    std::lock_guard hold(c.lock);
    // The highest id goes in first; odd ids belong to Mail and even ones to Chat, so a count of 3
    // gives 3 Mail, 2 Chat, 1 Mail.
    for (int i = count; i >= 1; --i) c.center.list.push_back(note(static_cast<std::uint32_t>(i), i % 2 ? "Mail" : "Chat"));
    c.center.access = 1;
}

TEST_F(PanelWindow, WheelScrollsATallNotificationsPage) {
    fill_centre(20);
    ASSERT_TRUE(open(PanelPage::Notifications));
    advance(400);  // past the opening, so the animation timer stops
    PanelView v = view();
    EXPECT_FLOAT_EQ(v.visible_height, 620);
    EXPECT_GT(v.content_height, 620);
    EXPECT_EQ(v.panel_rect.height(), 620);
    const POINT target{v.panel_rect.left + 100, v.panel_rect.top + 300};
    SetCursorPos(target.x, target.y);
    // The wheel carries the pointer's place: wait until the move has arrived.
    ASSERT_TRUE(pump_until([&] {
        POINT p{};
        return GetCursorPos(&p) && p.x == target.x && p.y == target.y;
    }));
    settle();
    send_input({mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-120))},
                     [this] { return view().scroll == 56; });
    // Forty more notches ask for 40 * 56 = 2240 pixels, which takes the page to its end, where the
    // scroll stays at content less visible height. Posting the message directly leaves the mouse
    // hook out of this part.
    for (int i = 0; i < 40; ++i) PostMessageW(panel_window(), WM_PANEL_SCROLL, static_cast<WPARAM>(-120), 0);
    pump();
    v = view();
    EXPECT_FLOAT_EQ(v.scroll, v.content_height - 620);
    // Outside the panel the wheel does nothing.
    PostMessageW(panel_window(), WM_PANEL_SCROLL, 120, 0);
    pump();
    EXPECT_FLOAT_EQ(view().scroll, v.content_height - 620 - 56);
}

TEST_F(PanelWindow, HooksAreAllOrNothing) {
    HHOOK keyboard = nullptr;
    PanelPlatform platform;
    platform.now = [this] { return PanelClock::time_point{} + 1h + offset(); };
    // Refuses every hook but the keyboard one, which is really installed. Its handle is kept so
    // the test can find out afterwards whether the panel released it.
    platform.set_hook = [&](int id, HOOKPROC proc) -> HHOOK {
        if (id != WH_KEYBOARD_LL) return nullptr;
        keyboard = SetWindowsHookExW(id, proc, GetModuleHandleW(nullptr), 0);
        return keyboard;
    };
    use_panel_platform(platform);
    ASSERT_TRUE(open(PanelPage::Sound));
    EXPECT_FALSE(panel_hooks_installed());
    // Without this the next check would prove nothing, since unhooking a null handle fails as
    // well.
    ASSERT_TRUE(keyboard);
    EXPECT_FALSE(UnhookWindowsHookEx(keyboard));  // already released by the panel
    // Without hooks Escape does nothing, the panel still works.
    advance(400);
    send_input({key(VK_ESCAPE, false), key(VK_ESCAPE, true)}, [] { return true; });
    settle();
    EXPECT_EQ(current_panel_page(), 1);
}

// Commands name networks, outputs and devices by index, so the order matters: network 0 is the
// connected one, 1 has no profile and 2 is saved; device 0 can be clicked, device 1 has no button.
QuickStatus laptop() {
    QuickStatus s;
    s.wifi_loaded = s.display_loaded = s.audio_loaded = s.devices_loaded = true;
    s.wifi_radio = kTriOn;
    s.bluetooth_radio = kTriOn;
    s.focus = kTriOff;
    s.night_light = kTriOff;
    s.wifi_networks = std::vector<WifiNetwork>{{"home", "home", 80, true, true}, {"cafe", std::nullopt, 40, false, false},
                                               {"work", "work", 60, true, false}};
    s.audio_outputs = {{"{a}", "Speakers", true}, {"{b}", "Headphones", false}};
    s.bluetooth_devices = {{"Buds", 0xA1, false, true, false}, {"Mouse", 0xB2, true, false, true}};
    s.volume = 0.3f;
    s.brightness = 0.5f;
    s.power_source = 0;
    return s;
}

void set_status(const QuickStatus& s) {
    store_quick_status([&s](QuickStatus& q) { q = s; });
}

TEST_F(PanelWindow, CommandsChangeAtOnceAndStartTheirWorker) {
    using A = PanelActionKind;
    struct Case {
        const char* name;
        PanelAction action;
        std::function<bool(const QuickStatus&)> shown;  // the optimistic state
        int workers;
        std::vector<std::string> shell;
        std::uint8_t page_after;  // 255: closing
    };
    const auto tile = [](A kind, TileKind t) { return PanelAction{kind, static_cast<std::uint32_t>(t)}; };
    const auto any = [](const QuickStatus&) { return true; };
    // Each row starts from laptop() on the quick settings page, number 2. Rows that hand over to
    // the shell end at 255, as the panel closes; the text of the Wi-Fi and Bluetooth tiles leads
    // to pages 0 and 4 instead. An index out of range must leave workers, shell and page alone.
    const Case cases[] = {
        {"wi-fi off", {A::WifiSwitch}, [](const QuickStatus& s) { return s.wifi_radio == kTriOff; }, 1, {}, 2},
        {"bluetooth off", {A::BluetoothSwitch}, [](const QuickStatus& s) { return s.bluetooth_radio == kTriOff; }, 1, {}, 2},
        {"airplane on shows both radios off", {A::AirplaneSwitch},
         [](const QuickStatus& s) {
             // The airplane state is held twice, in the status and in the separate
             // airplane_requested() flag, and both must change together with the radios.
             return s.airplane_mode && s.wifi_radio == kTriOff && s.bluetooth_radio == kTriOff && airplane_requested();
         },
         1, {}, 2},
        {"connected network", {A::WifiNetwork, 0}, any, 0, {}, 2},
        {"network without profile", {A::WifiNetwork, 1}, any, 0, {"network list"}, 255},
        {"saved network", {A::WifiNetwork, 2}, any, 1, {}, 2},
        {"network out of range", {A::WifiNetwork, 9}, any, 0, {}, 2},
        {"uri", {A::OpenUri, 0, "ms-settings:sound"}, any, 0, {"open ms-settings:sound"}, 255},
        {"audio output", {A::AudioOutput, 1},
         [](const QuickStatus& s) { return !s.audio_outputs[0].is_default && s.audio_outputs[1].is_default; }, 1, {}, 2},
        {"audio output out of range", {A::AudioOutput, 5}, any, 0, {}, 2},
        {"wi-fi tile icon", tile(A::TilePrimary, TileKind::Wifi), [](const QuickStatus& s) { return s.wifi_radio == kTriOff; }, 1, {}, 2},
        {"wi-fi tile text", tile(A::TileSecondary, TileKind::Wifi), any, 1, {}, 0},
        {"bluetooth tile text", tile(A::TileSecondary, TileKind::Bluetooth), any, 2, {}, 4},
        {"airplane tile text", tile(A::TileSecondary, TileKind::Airplane), any, 0, {"open ms-settings:network-airplanemode"}, 255},
        {"focus tile icon", tile(A::TilePrimary, TileKind::Focus), [](const QuickStatus& s) { return s.focus == kTriOn; }, 1, {}, 2},
        {"focus tile text", tile(A::TileSecondary, TileKind::Focus), any, 0, {"open ms-settings:notifications"}, 255},
        {"night light anywhere", tile(A::TilePrimary, TileKind::NightLight), any, 0, {"open ms-settings:nightlight"}, 255},
        {"battery saver anywhere", tile(A::TilePrimary, TileKind::BatterySaver), any, 0, {"open ms-settings:batterysaver"}, 255},
        {"network tile", tile(A::TilePrimary, TileKind::Network), any, 1, {}, 0},
        {"bluetooth device", {A::BluetoothDevice, 0},
         [](const QuickStatus& s) { return s.pending_bluetooth_device == std::optional<std::uint64_t>(0xA1); }, 1, {}, 2},
        {"device without button", {A::BluetoothDevice, 1}, [](const QuickStatus& s) { return !s.pending_bluetooth_device; }, 0, {}, 2},
        {"slider", {A::Slider, 0}, any, 0, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If the panel were still on this page from the row before, open() would close it.
        hide_panel();
        set_status(laptop());
        airplane_requested() = false;
        ASSERT_TRUE(open(PanelPage::QuickSettings));
        set_status(laptop());  // over what the opening read from the fake system
        refresh_panel(panel_window());
        // Zeroed after opening and refreshing, which may start workers of their own, so only those
        // of the command are counted.
        started_ = 0;
        (void)shell_.take();
        panel_command(panel_window(), c.action);
        EXPECT_TRUE(c.shown(read_quick_status()));
        EXPECT_EQ(started_.load(), c.workers);
        EXPECT_EQ(shell_.take(), c.shell);
        EXPECT_EQ(current_panel_page(), c.page_after);
    }
    // While a device works, another device click does nothing.
    hide_panel();
    QuickStatus busy = laptop();
    // The pending device is 0xB2 and the click is on 0xA1, so the block is not limited to the
    // device being worked on.
    busy.pending_bluetooth_device = 0xB2;
    ASSERT_TRUE(open(PanelPage::Bluetooth));
    set_status(busy);
    started_ = 0;
    panel_command(panel_window(), PanelAction{A::BluetoothDevice, 0});
    EXPECT_EQ(started_.load(), 0);
    EXPECT_EQ(read_quick_status().pending_bluetooth_device, std::optional<std::uint64_t>(0xB2));
}

TEST_F(PanelWindow, AChangeWhoseWorkerCannotStartIsPutBack) {
    struct Case {
        const char* name;
        PanelAction action;
        std::function<bool(const QuickStatus&)> unchanged;
    };
    const Case cases[] = {
        {"wi-fi", {PanelActionKind::WifiSwitch}, [](const QuickStatus& s) { return s.wifi_radio == kTriOn; }},
        {"bluetooth", {PanelActionKind::BluetoothSwitch}, [](const QuickStatus& s) { return s.bluetooth_radio == kTriOn; }},
        {"airplane", {PanelActionKind::AirplaneSwitch},
         [](const QuickStatus& s) {
             return !s.airplane_mode && s.wifi_radio == kTriOn && s.bluetooth_radio == kTriOn && !airplane_requested();
         }},
        {"focus", {PanelActionKind::TilePrimary, 4}, [](const QuickStatus& s) { return s.focus == kTriOff; }},
        {"output", {PanelActionKind::AudioOutput, 1}, [](const QuickStatus& s) { return s.audio_outputs[0].is_default; }},
        {"device", {PanelActionKind::BluetoothDevice, 0}, [](const QuickStatus& s) { return !s.pending_bluetooth_device; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hide_panel();
        set_status(laptop());
        airplane_requested() = false;
        ASSERT_TRUE(open(PanelPage::QuickSettings));
        set_status(laptop());
        refresh_panel(panel_window());
        // Starts are refused just around the command. Nothing pumps before the check, so the
        // change has to be undone by the time panel_command() returns.
        start_ok_ = false;
        panel_command(panel_window(), c.action);
        start_ok_ = true;
        EXPECT_TRUE(c.unchanged(read_quick_status()));
        // The page shows the state that stands: the Wi-Fi tile is still on.
        EXPECT_TRUE(view().elements[1].on);
    }
}

TEST_F(PanelWindow, SlidersAndMute) {
    ASSERT_TRUE(open(PanelPage::QuickSettings));
    set_status(laptop());
    refresh_panel(panel_window());
    const std::vector<PanelElement> elements = view().elements;
    (void)shell_.take();
    // 58 is the track's start and 192 its length, so this is a quarter of the way: the status
    // changes at once and the endpoint gets 25.
    set_slider_value(elements, kSliderVolume, 58 + 192 * 0.25f);
    EXPECT_FLOAT_EQ(read_quick_status().volume, 0.25f);
    EXPECT_EQ(shell_.take(), (std::vector<std::string>{"level 25"}));
    endpoint_muted_ = true;
    // 1000 clamps to 1. A level above 0 on a muted endpoint also unmutes it, after the level is
    // set.
    set_slider_value(elements, kSliderVolume, 1000);
    EXPECT_FLOAT_EQ(read_quick_status().volume, 1);
    EXPECT_EQ(shell_.take(), (std::vector<std::string>{"level 100", "unmute"}));
    set_slider_value(elements, kSliderVolume, -5);  // at 0 a muted endpoint stays muted
    EXPECT_EQ(shell_.take(), (std::vector<std::string>{"level 0"}));

    started_ = 0;
    // Unlike the volume, brightness goes through a worker. The first move starts it; as its job
    // never runs here, the second only stores 0.5 for it to pick up.
    set_slider_value(elements, kSliderBrightness, 58 + 192 * 0.75f);
    set_slider_value(elements, kSliderBrightness, 58 + 192 * 0.5f);
    const QuickStatus s = read_quick_status();
    ASSERT_TRUE(s.brightness);
    EXPECT_FLOAT_EQ(*s.brightness, 0.5f);
    EXPECT_EQ(started_.load(), 1);  // one worker takes the latest value
    // The dropped job cannot clear this flag, so it is cleared by hand; left set, it would carry
    // over into later tests.
    brightness_worker_running() = false;

    toggle_panel_mute();
    EXPECT_TRUE(read_quick_status().muted);
    toggle_panel_mute();
    EXPECT_FALSE(read_quick_status().muted);
    // Muting goes through the shell's set_master_mute and not an endpoint, as the strings tell: an
    // endpoint logs "unmute", the shell "unmute all".
    EXPECT_EQ(shell_.take(), (std::vector<std::string>{"mute", "unmute all"}));
}

TEST_F(PanelWindow, ClearAllEmptiesTheCentreAndTellsTheIslandAndTheListener) {
    test::TempDir dir;
    const std::wstring log = dir.file(L"sink.log");
    test::Child sink = test::Child::start(test::helper_path(L"island_sink.exe"), L"\"" + log + L"\"");
    ASSERT_TRUE(sink.started());
    // Reads the whole file anew on each call; one that cannot be read yet counts as no lines, so
    // this can be polled.
    const auto lines = [&] {
        std::vector<std::string> out;
        if (auto text = test::read_file(log)) {
            std::istringstream in(*text);
            for (std::string line; std::getline(in, line);) out.push_back(line);
        }
        return out;
    };
    // The sink's first line comes before the test has sent it anything, so it shows the sink is
    // up; the message under test is then the second line.
    ASSERT_TRUE(wait_until([&] { return !lines().empty(); }));
    NotificationEnv env;
    const DWORD pid = sink.pid();
    env.island_pid = [pid] { return pid; };
    set_notification_env(env);
    dock_globals().dock_window = posts_.window();
    fill_centre(3);
    {
        // The block ends the lock before the panel is opened, since the page is built from the
        // same centre.
        auto& c = notification_center();
        std::lock_guard hold(c.lock);
        c.center.unseen = {1, 2};
    }
    ASSERT_TRUE(open(PanelPage::Notifications));
    (void)posts_.take();
    ASSERT_EQ(view().elements[1].kind, PanelElementKind::ClearAll);
    panel_command(panel_window(), *view().elements[1].action);
    {
        auto& c = notification_center();
        std::lock_guard hold(c.lock);
        EXPECT_TRUE(c.center.list.empty());
        EXPECT_TRUE(c.center.unseen.empty());
        EXPECT_EQ(c.center.dismissed, (std::set<std::uint32_t>{1, 2, 3}));
    }
    const auto requests = take_notification_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, NotificationRequest::ClearAll);
    EXPECT_GE(posts_.take(), 1);
    ASSERT_TRUE(wait_until([&] { return lines().size() >= 2; }));
    EXPECT_EQ(lines()[1].substr(0, 18), "564d4e02 00000000 ");
    // The page follows the centre on the dock's refresh.
    refresh_panel(panel_window());
    EXPECT_EQ(view().elements[1].text, "No new notifications");
    // posts_ belongs to the fixture and TearDown does not reset this global, so it is cleared here
    // before the window behind it goes.
    dock_globals().dock_window = nullptr;
    reset_notification_env();
    PostMessageW(FindWindowW(L"Velmoran.NativeIsland", nullptr), WM_CLOSE, 0, 0);
    // The child should be gone before the temporary directory holding its log is removed.
    EXPECT_TRUE(wait_until([&] { return !sink.running(); }));
}

}  // namespace
}  // namespace vm
