// The real dock under Wine and Xvfb: its right-click menus at their anchors, chosen by keys,
// drops from another process made by the drag helper, and a window whose title is of any length.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bar/layout.h"
#include "base/text.h"
#include "base/win.h"
#include "config/config.h"
#include "dock/long_texts.h"
#include "dock/screen_geometry.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/screen.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using test::menu_keeps_keys;
using test::menu_takes_keys;
using test::shown_menu;
using test::wait_until;

using MenuDock = test::FolderDock;

// The default dock on the 1920 x 1080 screen: Start, File Explorer, a separator, five tray items.
DockGeometry default_geometry() { return test::screen_dock_geometry({0, 0, 1, 0, 0, 0, 0, 0}); }


// The pointer comes in from beside the spot and rests there before the button, as a user's does:
// the dock takes the item to open from its hover.
void right_click(int x, int y) {
    for (int step = 0; step <= 10; ++step) {
        SetCursorPos(x - 50 + step * 5, y);
        Sleep(20);
    }
    SetCursorPos(x, y);
    Sleep(300);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof(INPUT));
}


// Who holds the keyboard, for a failure's message.
std::string keyboard_holder() {
    HWND front = GetForegroundWindow();
    wchar_t name[64] = {};
    if (front) GetClassNameW(front, name, 64);
    DWORD pid = 0;
    const DWORD thread = front ? GetWindowThreadProcessId(front, &pid) : 0;
    HWND menu = shown_menu();
    const DWORD menu_thread = menu ? GetWindowThreadProcessId(menu, nullptr) : 0;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (menu_thread) GetGUIThreadInfo(menu_thread, &info);
    char line[256];
    std::snprintf(line, sizeof line, "front %p '%s' pid %lu thread %lu; menu %p thread %lu flags %lx\n",
                  static_cast<void*>(front), wide_to_utf8(name).c_str(), pid, thread, static_cast<void*>(menu),
                  menu_thread, info.flags);
    return line;
}

void press(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

DockGeometry geometry_of(const std::vector<std::uint8_t>& shapes) { return test::screen_dock_geometry(shapes); }
// Start, File Explorer, one more app, the separator and the five tray items.
const std::vector<std::uint8_t> kThreeApps = {0, 0, 0, 1, 0, 0, 0, 0, 0};
// Start, File Explorer, two pins, the separator and the five tray items.
const std::vector<std::uint8_t> kTwoPins = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};

bool same(const RECT& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The dock laid out for these slots: its visual window where the geometry puts it.
bool laid_out_as(DWORD pid, const std::vector<std::uint8_t>& shapes) {
    const ScreenRect want = geometry_of(shapes).visual_window_rect;
    return wait_until([&] {
        auto w = test::find_dock_window_set(pid);
        return w.visual && IsWindowVisible(w.visual) && same(test::window_rect_of(w.visual), want);
    }, std::chrono::seconds(60));
}

// A right click at the point, and time for the dock to build its menu (the first item menu reads
// icons, documents and processes): a second click meanwhile would land outside the menu it then
// shows and close it, so only a click that brought no menu at all is repeated.
bool open_menu_at(int x, int y) {
    return wait_until([&] {
        if (shown_menu()) return true;
        right_click(x, y);
        return wait_until([] { return shown_menu() != nullptr; }, std::chrono::seconds(30));
    }, std::chrono::seconds(120));
}

// A menu at the point that holds the keyboard; one cancelled before it got it is opened again (the
// second click finds the pointer over the item again, as a user's would).
bool open_menu_for_keys(int x, int y) {
    return wait_until([&] {
        if (!open_menu_at(x, y)) return false;
        bool steady = false;
        wait_until([&] { return (steady = menu_keeps_keys()) || !shown_menu(); }, std::chrono::seconds(20));
        if (!steady && !shown_menu()) std::fprintf(stderr, "the menu closed before it had the keyboard; opening it again\n");
        return steady;
    }, std::chrono::seconds(180));
}

// The centre of slot `index` of the dock laid out for these slots.
POINT item_centre(const std::vector<std::uint8_t>& shapes, std::size_t index) {
    const DockGeometry g = geometry_of(shapes);
    const ItemRect& item = g.layout.items[index];
    return {g.bar_origin.x + LONG(item.x + item.width / 2), g.bar_origin.y + LONG(item.y + item.height / 2)};
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Whether the Start and File Explorer icons show where the bar puts them: their centres differ from
// the desktop far above the dock.
bool icons_drawn(const DockGeometry& g) {
    test::Screenshot shot;
    const test::Rgb desktop = shot.at(960, 200);
    for (std::size_t i : {0u, 1u}) {
        const ItemRect& item = g.layout.items[i];
        const test::Rgb at = shot.at(g.bar_origin.x + int(item.x + item.width / 2), g.bar_origin.y + int(item.y + item.height / 2));
        if (!test::near_colour(at, desktop)) return true;
    }
    return false;
}

// A right click on the separator gives the dock menu, its bottom centre over the pointer just above
// the bar; "Turn Hiding &On" writes autoHide and the dock slides away.
TEST(DockMenusBlackBox, DockMenuAtItsAnchorTurnsHidingOn) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(laid_out_as(dock.process().pid(), {0, 0, 1, 0, 0, 0, 0, 0})) << dock.process().err();
    const DockGeometry g = default_geometry();
    ASSERT_TRUE(wait_until([&] { return icons_drawn(g); }, std::chrono::seconds(30)));
    const ItemRect& sep = g.layout.items[2];
    const int x = g.bar_origin.x + int(sep.x + sep.width / 2), y = g.bar_origin.y + int(g.layout.thickness / 2);
    ASSERT_TRUE(open_menu_for_keys(x, y));
    RECT r{};
    GetWindowRect(shown_menu(), &r);
    const int h = int(round_px(g.gap_px / 2));
    EXPECT_NEAR((r.left + r.right) / 2, x, 2);
    EXPECT_NEAR(r.bottom, g.bar_origin.y - h, 2);
    press('O');
    EXPECT_TRUE(wait_until([&] { return dock.config_text().find("\"autoHide\": true") != std::string::npos; },
                           std::chrono::seconds(20)))
        << dock.config_text();
    EXPECT_FALSE(shown_menu());
    // With the pointer away the bar slides off: its icons give way to the desktop behind.
    SetCursorPos(960, 300);
    EXPECT_TRUE(wait_until([&] { return !icons_drawn(g); }, std::chrono::seconds(30)));
}

// An item's menu opens over the item; "Quit &Velmoran" from the dock menu ends the dock with 0.
TEST(DockMenusBlackBox, ItemMenuOverTheItemAndQuit) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    // The items stand where the default bar puts them only once it is laid out and drawn so.
    ASSERT_TRUE(laid_out_as(dock.process().pid(), {0, 0, 1, 0, 0, 0, 0, 0})) << dock.process().err();
    const DockGeometry g = default_geometry();
    ASSERT_TRUE(wait_until([&] { return icons_drawn(g); }, std::chrono::seconds(30)));
    const ItemRect& explorer = g.layout.items[1];
    const int x = g.bar_origin.x + int(explorer.x + explorer.width / 2);
    const int y = g.bar_origin.y + int(explorer.y + explorer.height / 2);
    ASSERT_TRUE(open_menu_for_keys(x, y));
    RECT r{};
    GetWindowRect(shown_menu(), &r);
    // Magnified under the pointer, the item's centre stays under it.
    EXPECT_NEAR((r.left + r.right) / 2, x, explorer.width / 2);
    EXPECT_LT(r.bottom, g.bar_origin.y + int(explorer.y));
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_until([] { return shown_menu() == nullptr; }, std::chrono::seconds(10)));

    const ItemRect& sep = g.layout.items[2];
    const int sx = g.bar_origin.x + int(sep.x + sep.width / 2);
    ASSERT_TRUE(open_menu_for_keys(sx, y));
    press('V');
    auto code = dock.process().wait(std::chrono::seconds(30));
    ASSERT_TRUE(code) << keyboard_holder() << dock.process().err();
    EXPECT_EQ(*code, 0u);
}

// A pinned program's menu: "Un&pin from Dock" takes it out of `pinned` in config.json.
TEST(DockMenusBlackBox, UnpinFromTheItemMenu) {
    MenuDock dock(R"({"islandEnabled": false, "pinned": ["c:\\windows\\system32\\notepad.exe"]})");
    ASSERT_TRUE(dock.started());
    const std::vector<std::uint8_t> shapes = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The pin stands where this bar puts it only once the bar is laid out so.
    ASSERT_TRUE(laid_out_as(dock.process().pid(), shapes)) << dock.process().err();
    const DockGeometry g = geometry_of(shapes);
    const ItemRect& item = g.layout.items[2];
    const int x = g.bar_origin.x + int(item.x + item.width / 2), y = g.bar_origin.y + int(item.y + item.height / 2);
    ASSERT_TRUE(open_menu_for_keys(x, y));
    press('P');
    EXPECT_TRUE(wait_until([&] {
        const std::string text = dock.config_text();
        return !text.empty() && text.find("notepad.exe") == std::string::npos;
    }, std::chrono::seconds(20))) << keyboard_holder() << dock.config_text() << dock.process().err();
}

// The ids of a list in config.json, lower-cased; nothing while the file is unreadable.
std::vector<std::string> pinned_in(const std::string& text, bool side) {
    auto config = parse_config(text);
    if (!config.ok()) return {};
    std::vector<std::string> out;
    for (const auto& id : side ? config.value().secondDock.pinned : config.value().pinned) out.push_back(ascii_lower(id));
    return out;
}

bool has(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), ascii_lower(id)) != ids.end();
}

// The largest visible side dock window's height (the side dock stands on the left edge).
int side_dock_height() {
    int best = 0;
    for (const auto& w : test::windows_of_class(L"VelmoranSideWindow")) {
        if (!IsWindowVisible(w.hwnd)) continue;
        RECT r = test::window_rect_of(w.hwnd);
        best = std::max(best, int(r.bottom - r.top));
    }
    return best;
}

// "Move to &Side Dock" moves the id from `pinned` to the side dock's list, and the side dock grows by it.
TEST(DockMenusBlackBox, MoveToTheSideDock) {
    const std::string path = wide_to_utf8(test::system_program(L"notepad.exe"));
    MenuDock dock(R"({"islandEnabled": false, "secondDock": {"enabled": true}, "pinned": [)" + json_text(path) + "]}");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(laid_out_as(dock.process().pid(), kThreeApps)) << dock.process().err();
    ASSERT_TRUE(wait_until([] { return test::windows_of_class(L"VelmoranSideWindow").size() == 2; }))
        << dock.process().err();
    // The empty side dock settled before the move.
    int before = 0;
    ASSERT_TRUE(wait_until([&] {
        const int h = side_dock_height();
        const bool steady = h == before;
        before = h;
        if (steady) Sleep(500);
        return steady && side_dock_height() == h;
    }, std::chrono::seconds(60)));

    const POINT at = item_centre(kThreeApps, 2);
    ASSERT_TRUE(open_menu_for_keys(at.x, at.y));
    press('S');
    EXPECT_TRUE(wait_until([&] {
        const std::string text = dock.config_text();
        return has(pinned_in(text, true), path) && !has(pinned_in(text, false), path);
    }, std::chrono::seconds(20))) << keyboard_holder() << dock.config_text() << dock.process().err();
    EXPECT_TRUE(wait_until([&] { return side_dock_height() > before; }, std::chrono::seconds(60)))
        << before << " " << side_dock_height();
    // The main dock goes back to Start, File Explorer and the tray.
    EXPECT_TRUE(laid_out_as(dock.process().pid(), {0, 0, 1, 0, 0, 0, 0, 0}));
}

// A notepad started for a test, ended with it; the dock shows it as one more item.
struct RunningNotepad {
    test::Child child = test::Child::start(test::system_program(L"notepad.exe"), L"");
    HWND window() const {
        HWND w = nullptr;
        wait_until([&] { return (w = test::find_window_of_process(child.pid())) != nullptr; });
        return w;
    }
};

// A running notepad's item menu ends it: "&Close window" by its key, "&End task" as the last entry.
TEST(DockMenusBlackBox, CloseWindowAndEndTaskEndANotepad) {
    struct Case {
        const char* name;
        std::vector<WORD> keys;
    };
    const Case cases[] = {{"Close window", {'C'}}, {"End task", {VK_UP, VK_RETURN}}};
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningNotepad notepad;
        ASSERT_TRUE(notepad.child.started());
        ASSERT_TRUE(notepad.window());
        ASSERT_TRUE(laid_out_as(dock.process().pid(), kThreeApps)) << dock.process().err();
        const POINT at = item_centre(kThreeApps, 2);
        ASSERT_TRUE(open_menu_for_keys(at.x, at.y));
        for (WORD key : c.keys) press(key);
        EXPECT_TRUE(notepad.child.wait_exit(std::chrono::seconds(30))) << keyboard_holder() << dock.process().err();
    }
}

// "&Pin to Dock" on a running notepad puts it into `pinned`; "Un&pin from Dock" takes it out again.
TEST(DockMenusBlackBox, PinAndUnpinARunningNotepad) {
    const std::string path = wide_to_utf8(test::system_program(L"notepad.exe"));
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    RunningNotepad notepad;
    ASSERT_TRUE(notepad.window()) << "notepad " << (notepad.child.running() ? "still running" : "ended");
    ASSERT_TRUE(laid_out_as(dock.process().pid(), kThreeApps)) << dock.process().err();
    const POINT at = item_centre(kThreeApps, 2);
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned ? "pin" : "unpin");
        ASSERT_TRUE(open_menu_for_keys(at.x, at.y));
        press('P');
        EXPECT_TRUE(wait_until([&] {
            const std::string text = dock.config_text();
            return parse_config(text).ok() && has(pinned_in(text, false), path) == pinned;
        }, std::chrono::seconds(20))) << keyboard_holder() << dock.config_text() << dock.process().err();
        ASSERT_TRUE(wait_until([] { return shown_menu() == nullptr; }, std::chrono::seconds(10)));
    }
}

// Sends WM_NULL to the dock's windows over and over on a thread of its own while it lives: how
// many went unanswered within a second, and the slowest answer.
class DockPinger {
public:
    explicit DockPinger(DWORD pid) : windows_(test::find_dock_window_set(pid)), thread_([this] { run(); }) {}
    ~DockPinger() {
        stop_ = true;
        thread_.join();
    }
    bool found() const { return windows_.visual && windows_.input; }
    int unanswered() const { return unanswered_; }
    long long slowest_ms() const { return slowest_ms_; }

private:
    void run() {
        while (!stop_) {
            for (HWND w : {windows_.visual, windows_.input}) {
                if (!w) continue;
                const auto start = std::chrono::steady_clock::now();
                DWORD_PTR result = 0;
                if (!SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result)) ++unanswered_;
                const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start).count();
                if (ms > slowest_ms_) slowest_ms_ = ms;
            }
            // Pacing only, so the pings leave the machine to the dock.
            Sleep(10);
        }
    }
    test::DockWindowSet windows_;
    std::atomic<bool> stop_{false};
    std::atomic<int> unanswered_{0};
    std::atomic<long long> slowest_ms_{0};
    std::thread thread_;
};

// The left and right ends of the light text in the band above the bar where name bubbles show;
// none while no bubble shows there.
std::optional<std::pair<int, int>> bubble_text_span(const DockGeometry& g) {
    const test::Screenshot shot;
    std::optional<std::pair<int, int>> span;
    for (int y = g.bar_origin.y - 75; y < g.bar_origin.y - 30; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const test::Rgb c = shot.at(x, y);
            if (c.r < 180 || c.g < 180 || c.b < 180) continue;
            if (!span) span = std::pair{x, x};
            span->first = std::min(span->first, x);
            span->second = std::max(span->second, x);
        }
    return span;
}

// The pointer rests on the point until a bubble's text shows centred near it: its width.
std::optional<int> bubble_width_at(const DockGeometry& g, POINT at) {
    test::glide_to(at);
    std::optional<int> width;
    wait_until([&] {
        SetCursorPos(at.x, at.y);
        const auto span = bubble_text_span(g);
        if (!span || std::abs((span->first + span->second) / 2 - at.x) > 60) return false;
        width = span->second - span->first;
        return true;
    }, std::chrono::seconds(30));
    return width;
}

// A window titled with 50,000 characters, 20,000 emoji or 50,000 combining marks, tracked, named
// in its item's bubble, listed in the item's menu and shown minimised in a slot of its own with
// the title in its bubble: the dock answers within a second all the while, and what it shows of
// the title is cut (a bubble or menu showing the whole title would span the screen).
TEST(DockMenusBlackBox, AWindowTitleOfAnyLengthNeverStallsTheDock) {
    // No recent programs: the ended window's program leaves the bar as it was.
    MenuDock dock(R"({"islandEnabled": false, "showMinimized": true, "showRecents": false, "genie": false})");
    ASSERT_TRUE(dock.started());
    const std::vector<std::uint8_t> resting = {0, 0, 1, 0, 0, 0, 0, 0};
    // Start, File Explorer, the window's program, a separator, the minimised window, the tray.
    const std::vector<std::uint8_t> minimised = {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(laid_out_as(dock.process().pid(), resting)) << dock.process().err();
    const auto texts = test::long_texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        SetCursorPos(960, 300);
        DockPinger pinger(dock.process().pid());
        ASSERT_TRUE(pinger.found());
        test::Child peer = test::Child::start(test::helper_path(L"long_title_window.exe"), std::to_wstring(i));
        HWND window = nullptr;
        ASSERT_TRUE(wait_until([&] { return (window = test::find_window_of_process(peer.pid())) != nullptr; }));
        ASSERT_TRUE(laid_out_as(dock.process().pid(), kThreeApps)) << dock.process().err();

        const std::optional<int> program_bubble = bubble_width_at(geometry_of(kThreeApps), item_centre(kThreeApps, 2));
        EXPECT_TRUE(program_bubble.has_value());
        const POINT at = item_centre(kThreeApps, 2);
        ASSERT_TRUE(open_menu_at(at.x, at.y));
        RECT menu{};
        GetWindowRect(shown_menu(), &menu);
        EXPECT_LT(menu.right - menu.left, 800);
        press(VK_ESCAPE);
        ASSERT_TRUE(wait_until([] { return shown_menu() == nullptr; }, std::chrono::seconds(10)));

        SetCursorPos(960, 300);
        ShowWindow(window, SW_MINIMIZE);
        ASSERT_TRUE(laid_out_as(dock.process().pid(), minimised)) << dock.process().err();
        const std::optional<int> title_bubble = bubble_width_at(geometry_of(minimised), item_centre(minimised, 4));
        EXPECT_TRUE(title_bubble.has_value());
        EXPECT_LT(title_bubble.value_or(0), 800);
        std::fprintf(stderr, "%s: program bubble %d, menu %ld, title bubble %d px; slowest answer %lld ms\n",
                     texts[i].name, program_bubble.value_or(-1), menu.right - menu.left, title_bubble.value_or(-1),
                     pinger.slowest_ms());

        SetCursorPos(960, 300);
        peer.stop();
        EXPECT_TRUE(laid_out_as(dock.process().pid(), resting)) << dock.process().err();
        EXPECT_EQ(pinger.unanswered(), 0) << "slowest answer " << pinger.slowest_ms() << " ms";
    }
    EXPECT_TRUE(dock.running()) << dock.process().err();
}

// The drag helper beside the tests drags from the empty desktop onto the point and lets go once the
// dock's answer there settled: the effect the dock gave on the drop (none when the drag was
// cancelled); nothing when the helper failed. Its lines (the effects offered on the way) go to `log`.
// `copy_only`: the source allows no other effect. `then`: once the dock answered at `to`, the source
// drops at this point instead, before the dock answered there (a source may drop when it likes).
std::optional<DWORD> drag_onto(const wchar_t* kind, const std::wstring& value, POINT to, std::string& log,
                               bool copy_only = false, std::optional<POINT> then = std::nullopt) {
    std::vector<std::wstring> args = {kind, value, L"960", L"300", std::to_wstring(to.x), std::to_wstring(to.y)};
    if (copy_only) args.push_back(L"copy");
    if (then) args.insert(args.end(), {L"then", std::to_wstring(then->x), std::to_wstring(then->y)});
    const test::RunResult r = test::run_program(test::helper_path(L"drag_helper.exe"), args, std::chrono::seconds(90));
    log += r.err;
    if (r.timed_out) return std::nullopt;
    if (r.exit_code == 1) return DWORD(DROPEFFECT_NONE);
    if (r.exit_code < 100) return std::nullopt;
    return r.exit_code - 100;
}

std::vector<std::wstring> notepad_titles() {
    std::vector<std::wstring> out;
    for (const auto& w : test::windows_of_class(L"Notepad")) {
        wchar_t title[256] = {};
        GetWindowTextW(w.hwnd, title, 256);
        out.push_back(title);
    }
    return out;
}

// The notepads the dock starts are no children of the test: asked to close at its end, whatever
// happened, and ended when they do not.
struct ClosesNotepads {
    ~ClosesNotepads() {
        for (const auto& w : test::windows_of_class(L"Notepad")) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
        if (wait_until([] { return test::windows_of_class(L"Notepad").empty(); }, std::chrono::seconds(30))) return;
        for (const auto& w : test::windows_of_class(L"Notepad")) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w.hwnd, &pid);
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
                TerminateProcess(h, 1);
                CloseHandle(h);
            }
        }
    }
};

// Onto a pinned notepad from another process: a text-only drag gets no effect and opens nothing;
// a file is taken as a copy and opens in a notepad the dock starts.
TEST(DockDropsBlackBox, TextGetsNoEffectAFileOpensWithTheApp) {
    test::TempDir folder;
    const std::wstring file = folder / L"dropped-note.txt";
    ASSERT_TRUE(test::write_file(file, "dropped"));
    const std::string path = wide_to_utf8(test::system_program(L"notepad.exe"));
    MenuDock dock(R"({"islandEnabled": false, "pinned": [)" + json_text(path) + "]}");
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(laid_out_as(dock.process().pid(), kThreeApps)) << dock.process().err();
    ClosesNotepads closes;
    const POINT at = item_centre(kThreeApps, 2);

    std::string log;
    EXPECT_EQ(drag_onto(L"text", L"only text", at, log), std::optional<DWORD>(DROPEFFECT_NONE))
        << log << dock.process().err();
    EXPECT_TRUE(notepad_titles().empty());

    EXPECT_EQ(drag_onto(L"file", file, at, log), std::optional<DWORD>(DROPEFFECT_COPY)) << log << dock.process().err();
    EXPECT_TRUE(wait_until([] {
        for (const auto& title : notepad_titles())
            if (title.find(L"dropped-note") != std::wstring::npos) return true;
        return false;
    }, std::chrono::seconds(60))) << test::windows_of_class(L"Notepad").size() << " notepads; " << log
                                  << dock.process().err();
}

// The dock's config with these two programs pinned (the island off).
std::string two_pins(const std::string& first, const std::string& second) {
    return R"({"islandEnabled": false, "pinned": [)" + json_text(first) + ", " + json_text(second) + "]}";
}

// The dock laid out with its two pins (Start, File Explorer, the two pins, the separator and the
// five tray items): half way between the pins' centres, outside both icons' margins once it
// magnifies; none when it was not laid out so.
std::optional<POINT> gap_between_the_pins(MenuDock& dock) {
    if (!laid_out_as(dock.process().pid(), kTwoPins)) return std::nullopt;
    const POINT a = item_centre(kTwoPins, 2), b = item_centre(kTwoPins, 3);
    return POINT{(a.x + b.x) / 2, a.y};
}

// The dropped program comes to stand between the two pins in config.json (File Explorer's own pin
// may come first).
bool pinned_between(MenuDock& dock, const std::string& first, const std::wstring& dropped, const std::string& second) {
    const std::vector<std::string> want = {ascii_lower(first), ascii_lower(wide_to_utf8(dropped)), ascii_lower(second)};
    return wait_until([&] {
        std::vector<std::string> pins = pinned_in(dock.config_text(), false);
        std::erase_if(pins, [&](const std::string& id) { return std::find(want.begin(), want.end(), id) == want.end(); });
        return pins == want;
    }, std::chrono::seconds(20));
}

// A program let go in the gap between two pins is linked and pinned there at once, in config.json.
TEST(DockDropsBlackBox, AProgramDroppedBetweenThePinsIsPinnedThere) {
    const std::string first = wide_to_utf8(test::system_program(L"notepad.exe"));
    const std::string second = wide_to_utf8(test::system_program(L"clock.exe"));
    const std::wstring dropped = test::system_program(L"winver.exe");
    MenuDock dock(two_pins(first, second));
    ASSERT_TRUE(dock.started());
    const std::optional<POINT> between = gap_between_the_pins(dock);
    ASSERT_TRUE(between) << dock.process().err();

    std::string log;
    EXPECT_EQ(drag_onto(L"file", dropped, *between, log), std::optional<DWORD>(DROPEFFECT_LINK))
        << log << dock.process().err();
    EXPECT_TRUE(pinned_between(dock, first, dropped, second)) << dock.config_text() << log << dock.process().err();
}

// A drag whose source allows only a copy, let go in the gap between two pins, where the dock offers
// a link: the two do not meet, so nothing is pinned or saved, and a file dropped there afterwards
// has no program of that place to open it with. The program's drop comes right after the dock
// offered the copy of the pin beside the gap (OLE hands such a drop over; resting on the gap, the
// dock's own answer would have it cancelled). A drag that allows the link pins it as before.
TEST(DockDropsBlackBox, AProgramFromACopyOnlySourceBetweenThePinsPinsSavesAndOpensNothing) {
    test::TempDir folder;
    const std::wstring file = folder / L"copied-note.txt";
    ASSERT_TRUE(test::write_file(file, "copied"));
    const std::string first = wide_to_utf8(test::system_program(L"clock.exe"));
    const std::string second = wide_to_utf8(test::system_program(L"winver.exe"));
    const std::wstring dropped = test::system_program(L"notepad.exe");
    MenuDock dock(two_pins(first, second));
    ASSERT_TRUE(dock.started());
    const std::optional<POINT> between = gap_between_the_pins(dock);
    ASSERT_TRUE(between) << dock.process().err();
    ClosesNotepads closes;
    const std::string config_before = dock.config_text();

    std::string log;
    const POINT beside = item_centre(kTwoPins, 2);
    EXPECT_EQ(drag_onto(L"file", dropped, beside, log, true, *between), std::optional<DWORD>(DROPEFFECT_NONE))
        << log << dock.process().err();
    EXPECT_EQ(drag_onto(L"file", file, *between, log, true), std::optional<DWORD>(DROPEFFECT_NONE))
        << log << dock.process().err();
    EXPECT_EQ(dock.config_text(), config_before) << log;

    EXPECT_EQ(drag_onto(L"file", dropped, *between, log), std::optional<DWORD>(DROPEFFECT_LINK))
        << log << dock.process().err();
    EXPECT_TRUE(pinned_between(dock, first, dropped, second)) << dock.config_text() << log << dock.process().err();
    // By now a program opened by either refused drop would have shown its window long ago.
    EXPECT_TRUE(notepad_titles().empty()) << log;
}

// The explorer.exe processes running now.
std::vector<DWORD> explorer_processes() {
    std::vector<DWORD> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return pids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"explorer.exe") == 0) pids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return pids;
}

// The File Explorer processes started since it was made; they go with it.
class StartedExplorers {
public:
    StartedExplorers() : before_(explorer_processes()) {}
    ~StartedExplorers() { end(); }
    StartedExplorers(const StartedExplorers&) = delete;
    StartedExplorers& operator=(const StartedExplorers&) = delete;
    std::vector<DWORD> now() const {
        std::vector<DWORD> pids = explorer_processes();
        std::erase_if(pids, [&](DWORD pid) { return std::find(before_.begin(), before_.end(), pid) != before_.end(); });
        return pids;
    }
    // A second one may show no window of its own: it goes whether or not it has one.
    bool end() {
        windows_.end_now();
        for (DWORD pid : now()) {
            UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
            if (process.valid() && WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0)
                TerminateProcess(process.get(), 1);
        }
        return wait_until([&] { return now().empty(); });
    }

private:
    test::EndProgramsOfClasses windows_{{L"ExplorerWClass"}};
    std::vector<DWORD> before_;
};

// Start, File Explorer's own item, then the tray: the dock the File Explorer drop tests use.
const std::vector<std::uint8_t> kExplorerDockShapes = {0, 0, 1, 0, 0, 0, 0, 0};

// That dock laid out, with no File Explorer running yet.
void expect_explorer_dock(MenuDock& dock) {
    ASSERT_TRUE(dock.started());
    ASSERT_TRUE(laid_out_as(dock.process().pid(), kExplorerDockShapes)) << dock.process().err();
    ASSERT_TRUE(test::windows_of_class(L"ExplorerWClass").empty());
}

void mouse_button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

// With the button held, as a hand slides it.
void slide_held(POINT from, POINT to) {
    for (int i = 1; i <= 20; ++i) {
        SetCursorPos(from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20);
        mouse_button(MOUSEEVENTF_MOVE);
        Sleep(50);
    }
}

// The button goes down over the empty desktop and comes up over the dock's File Explorer item, as
// when a drag from another program ends there: the dock saw no press, so that release is no click.
// A click of its own on the item afterwards opens one File Explorer: only one was started.
TEST(DockDropsBlackBox, AReleaseOverTheDockAfterAPressElsewhereOpensNothing) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_NO_FATAL_FAILURE(expect_explorer_dock(dock));
    StartedExplorers started;
    const std::vector<std::uint8_t>& shapes = kExplorerDockShapes;
    const POINT explorer = item_centre(shapes, 1);

    SetCursorPos(960, 300);
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    slide_held({960, 300}, explorer);
    mouse_button(MOUSEEVENTF_LEFTUP);
    SetCursorPos(960, 300);

    test::click_after_glide(explorer);
    ASSERT_TRUE(wait_until([] { return !test::windows_of_class(L"ExplorerWClass").empty(); },
                           std::chrono::seconds(60))) << dock.process().err();
    EXPECT_EQ(started.now().size(), 1u) << dock.process().err();
}

// A press on an item that takes no capture, slid off the dock and let go over the desktop: the
// dock never sees that release. A later press over the desktop let go on File Explorer's item is
// then no click either: the pointer left the dock with the first press, so it is over for the
// dock. A click of its own on the item still opens File Explorer.
TEST(DockDropsBlackBox, APressSlidOffTheDockMakesNoLaterReleaseAClick) {
    MenuDock dock(R"({"islandEnabled": false})");
    ASSERT_NO_FATAL_FAILURE(expect_explorer_dock(dock));
    StartedExplorers started;
    const std::vector<std::uint8_t>& shapes = kExplorerDockShapes;
    const POINT explorer = item_centre(shapes, 1);
    const POINT desktop{960, 300};

    struct Case {
        const char* name;
        std::size_t slot;
    };
    const Case cases[] = {{"Start", 0}, {"File Explorer's own item", 1}, {"the empty bar", 2}, {"a tray item", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT item = item_centre(shapes, c.slot);
        test::glide_to(item);
        mouse_button(MOUSEEVENTF_LEFTDOWN);
        slide_held(item, desktop);
        mouse_button(MOUSEEVENTF_LEFTUP);
        mouse_button(MOUSEEVENTF_LEFTDOWN);
        slide_held(desktop, explorer);
        mouse_button(MOUSEEVENTF_LEFTUP);
        SetCursorPos(desktop.x, desktop.y);
        // Only to show that nothing starts: a click that should not be starts one well within this.
        EXPECT_FALSE(wait_until([&] { return !started.now().empty(); }, std::chrono::seconds(3)))
            << dock.process().err();
        // Each case on its own: a File Explorer opened by mistake would turn the next one's click
        // into its activation.
        ASSERT_TRUE(started.end());
    }

    test::click_after_glide(explorer);
    ASSERT_TRUE(wait_until([] { return !test::windows_of_class(L"ExplorerWClass").empty(); },
                           std::chrono::seconds(60))) << dock.process().err();
    EXPECT_EQ(started.now().size(), 1u) << dock.process().err();
    EXPECT_TRUE(started.end());
}

// Which slot the dock's hit test takes at `along` on the bar, magnified by `amount` around it;
// none in a gap.
std::optional<std::size_t> slot_hit(const DockGeometry& g, float along, float amount) {
    const MagnifiedLayout m = magnify_layout(g.layout, along, amount, g.magnify_range, g.magnify_factor);
    for (std::size_t i = 0; i < m.rects.size(); ++i) {
        const ItemRect& r = m.rects[i];
        if (r.shape == 0 && r.x - g.gap_px / 2 <= along && along < r.x + r.width + g.gap_px / 2) return i;
    }
    return std::nullopt;
}

// Just past the last pin, in the gap the bar shows before the separator: one program is linked and
// pinned at the end, two programs get no effect; again and again with the same dock.
TEST(DockDropsBlackBox, JustPastTheLastPinOneProgramIsPinnedAtTheEndTwoGetNothing) {
    const std::string first = wide_to_utf8(test::system_program(L"notepad.exe"));
    const std::string second = wide_to_utf8(test::system_program(L"clock.exe"));
    const std::wstring one = test::system_program(L"winver.exe");
    const std::wstring other = test::system_program(L"notepad.exe");
    MenuDock dock(R"({"islandEnabled": false, "pinned": [)" + json_text(first) + ", " + json_text(second) + "]}");
    ASSERT_TRUE(dock.started());
    // Start, File Explorer, the two pins, the separator and the five tray items.
    const std::vector<std::uint8_t> shapes = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(laid_out_as(dock.process().pid(), shapes)) << dock.process().err();
    const DockGeometry g = geometry_of(shapes);
    const ItemRect& last = g.layout.items[3];
    const float along = last.x + last.width + g.gap_px / 2 + 4;
    // The point lies in the gap however far the bar has magnified around it, so no frame the dock
    // shows during the drag has an icon there.
    for (float amount : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(amount);
        ASSERT_FALSE(slot_hit(g, along, amount).has_value());
    }
    const POINT at{g.bar_origin.x + static_cast<LONG>(along), item_centre(shapes, 3).y};
    const std::vector<std::string> pins_before = pinned_in(dock.config_text(), false);

    std::string log;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(drag_onto(L"file", one + L"|" + other, at, log), std::optional<DWORD>(DROPEFFECT_NONE))
            << log << dock.process().err();
    }
    EXPECT_EQ(pinned_in(dock.config_text(), false), pins_before) << log;

    EXPECT_EQ(drag_onto(L"file", one, at, log), std::optional<DWORD>(DROPEFFECT_LINK)) << log << dock.process().err();
    const std::vector<std::string> want = {ascii_lower(first), ascii_lower(second), ascii_lower(wide_to_utf8(one))};
    EXPECT_TRUE(wait_until([&] {
        std::vector<std::string> pins = pinned_in(dock.config_text(), false);
        std::erase_if(pins, [&](const std::string& id) { return std::find(want.begin(), want.end(), id) == want.end(); });
        return pins == want;
    }, std::chrono::seconds(20))) << dock.config_text() << log << dock.process().err();
    // Nothing was opened by any of the drops.
    EXPECT_TRUE(test::windows_of_class(L"Notepad").empty());
}

// The bar of a first start (no config.json: Start, File Explorer, the separator and the five tray
// buttons, the island on), over the separator between File Explorer and the tray at the bar's
// middle height: a drag that allows only a copy and two programs get no effect, one program is
// linked and pinned at the end.
TEST(DockDropsBlackBox, OverTheSeparatorOfAFirstStartOneProgramIsPinnedAtTheEnd) {
    const std::wstring one = test::system_program(L"winver.exe");
    const std::wstring other = test::system_program(L"notepad.exe");
    MenuDock dock(MenuDock::FirstStart{});
    ASSERT_TRUE(dock.started());
    const std::vector<std::uint8_t> shapes = {0, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_TRUE(laid_out_as(dock.process().pid(), shapes)) << dock.process().err();
    const DockGeometry g = geometry_of(shapes);
    const ItemRect& separator = g.layout.items[2];
    const POINT at{g.bar_origin.x + LONG(separator.x), g.bar_origin.y + LONG(g.layout.thickness / 2)};
    const float along = float(at.x - g.bar_origin.x);
    // Outside every icon's margins however far the bar has magnified around the point.
    for (float amount : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(amount);
        ASSERT_FALSE(slot_hit(g, along, amount).has_value());
    }
    // The first start wrote its record.
    ASSERT_TRUE(wait_until([&] { return parse_config(dock.config_text()).ok(); })) << dock.config_text();
    const std::vector<std::string> pins_before = pinned_in(dock.config_text(), false);

    std::string log;
    EXPECT_EQ(drag_onto(L"file", one, at, log, true), std::optional<DWORD>(DROPEFFECT_NONE))
        << log << dock.process().err();
    EXPECT_EQ(drag_onto(L"file", one + L"|" + other, at, log), std::optional<DWORD>(DROPEFFECT_NONE))
        << log << dock.process().err();
    EXPECT_EQ(pinned_in(dock.config_text(), false), pins_before) << log;

    EXPECT_EQ(drag_onto(L"file", one, at, log), std::optional<DWORD>(DROPEFFECT_LINK)) << log << dock.process().err();
    // At the end of the pins (File Explorer's own pin may be written too).
    EXPECT_TRUE(wait_until([&] {
        const std::vector<std::string> pins = pinned_in(dock.config_text(), false);
        return !pins.empty() && pins.back() == ascii_lower(wide_to_utf8(one)) &&
               std::count(pins.begin(), pins.end(), pins.back()) == 1;
    }, std::chrono::seconds(20))) << dock.config_text() << log << dock.process().err();
}

}  // namespace
}  // namespace vm
