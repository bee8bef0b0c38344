// The real dock following the desktop's windows under Wine and Xvfb: a started program becomes a
// running item and, once closed, a recent one saved to config.json; a full-screen window hides
// the dock while a maximised one does not; a left click on a running item minimises it, a
// Shift-click and a middle click start another instance.
#include <gtest/gtest.h>

#include <filesystem>

#include "bar/layout.h"
#include "base/text.h"
#include "config/config.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

// The dock's geometry for these slots on the 1920 x 1080 test screen, default sizes, bottom edge.
DockGeometry expected(const std::vector<std::uint8_t>& shapes) {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.k = 77.0f / 48.0f;
    in.metrics = fit_dock_metrics(shapes, requested_metrics(48, 12, 9, 1), in.k, 1920.0f, 1080.0f, 1);
    return compute_geometry(shapes, in);
}
// Start, File Explorer, one more app, the separator and the five tray items.
const std::vector<std::uint8_t> kThreeApps = {0, 0, 0, 1, 0, 0, 0, 0, 0};

bool same(const RECT& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A dock with its own user folders and configuration, stopped whatever happens.
class Dock {
public:
    explicit Dock(const std::string& config_json) {
        std::filesystem::create_directories(folder_.fs_path() / L"Roaming" / L"Velmoran");
        std::filesystem::create_directories(folder_.fs_path() / L"Local");
        write_file(config_file(), config_json);
        process_ = start_captured(velmoran_exe(), {},
                                  {{L"APPDATA", folder_.path() + L"\\Roaming"}, {L"LOCALAPPDATA", folder_.path() + L"\\Local"}});
    }
    ~Dock() {
        if (process_) stop_dock(*process_);
    }
    std::wstring config_file() const { return folder_.path() + L"\\Roaming\\Velmoran\\config.json"; }
    const TempDir& folder() const { return folder_; }
    Started& process() { return *process_; }
    DockWindowSet windows() { return find_dock_window_set(process_->pid()); }
    bool placed_at(const ScreenRect& want) {
        RECT last{};
        bool ok = wait_until([&] {
            auto w = windows();
            if (w.visual) last = window_rect_of(w.visual);
            return w.visual && IsWindowVisible(w.visual) && same(last, want);
        });
        if (!ok)
            ADD_FAILURE() << "dock at " << last.left << "," << last.top << "," << last.right << "," << last.bottom
                          << " not " << want.left << "," << want.top << "," << want.right << "," << want.bottom;
        return ok;
    }
    bool shown(bool want) {
        return wait_until([&] {
            auto w = windows();
            return w.visual && (IsWindowVisible(w.visual) != FALSE) == want;
        });
    }

private:
    TempDir folder_{L"vm-windows"};
    std::unique_ptr<Started> process_;
};

HWND window_of(const Child& child) {
    HWND w = nullptr;
    wait_until([&] { return (w = find_window_of_process(child.pid())) != nullptr; });
    return w;
}

// The pointer glides onto the slot's centre (the dock magnifies under it), then presses.
void click_slot(const DockGeometry& g, std::size_t slot, DWORD down, DWORD up, bool shift = false) {
    const ItemRect& r = g.layout.items[slot];
    click_after_glide({g.bar_origin.x + int(r.x + r.width / 2), g.bar_origin.y + int(r.y + r.height / 2)}, down, up,
                      shift);
}

// Shown or not: a minimised notepad may be hidden here.
std::size_t notepads() { return windows_of_class(L"Notepad").size(); }

void close_notepads() {
    for (const auto& w : windows_of_class(L"Notepad")) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
}

TEST(DockWindowsE2E, StartedProgramRunsThenBecomesRecent) {
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.placed_at(expected({0, 0, 1, 0, 0, 0, 0, 0}).visual_window_rect)) << dock.process().err();

    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    ASSERT_TRUE(notepad.started());
    // One more item: the running notepad.
    ASSERT_TRUE(dock.placed_at(expected(kThreeApps).visual_window_rect)) << dock.process().err();

    HWND window = window_of(notepad);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(notepad.wait_exit(60s));
    EXPECT_TRUE(wait_until([&] {
        auto text = read_file(dock.config_file());
        if (!text) return false;
        auto config = parse_config(*text);
        return config.ok() && config.value().recent.size() == 1 &&
               config.value().recent[0].ends_with("\\notepad.exe");
    })) << read_file(dock.config_file()).value_or("");
}

TEST(DockWindowsE2E, FullScreenWindowHidesTheDockMaximisedOneDoesNot) {
    // A maximised, resizable notepad in front from the start: the dock stays.
    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    HWND editor = window_of(notepad);
    ASSERT_TRUE(editor);
    ShowWindow(editor, SW_MAXIMIZE);
    SetForegroundWindow(editor);
    ASSERT_TRUE(wait_until([&] { return IsZoomed(editor) && GetForegroundWindow() == editor; }));
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.placed_at(expected(kThreeApps).visual_window_rect)) << dock.process().err();

    // A borderless window over the whole monitor hides the dock until it goes.
    HWND cover = CreateWindowExW(0, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(cover);
    SetForegroundWindow(cover);
    EXPECT_TRUE(dock.shown(false));
    DestroyWindow(cover);
    SetForegroundWindow(editor);
    EXPECT_TRUE(dock.shown(true));
}

TEST(DockWindowsE2E, ClicksMinimiseAndStartAnother) {
    // No minimised-window items: the bar keeps its slots while notepad is minimised.
    Dock dock(R"({"islandEnabled": false, "showMinimized": false})");
    const DockGeometry g = expected(kThreeApps);
    Child notepad = Child::start(system_program(L"notepad.exe"), L"");
    HWND editor = window_of(notepad);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(dock.placed_at(g.visual_window_rect)) << dock.process().err();
    SetForegroundWindow(editor);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == editor; }));

    // Start, File Explorer, then the running notepad: the click leaves it in front, so it minimises
    // (without a window manager Wine may hide the window instead of making it iconic).
    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(wait_until([&] { return IsIconic(editor) || !IsWindowVisible(editor); })) << dock.process().err();

    click_slot(g, 2, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, true);
    EXPECT_TRUE(wait_until([&] { return notepads() == 2; })) << dock.process().err();
    click_slot(g, 2, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP);
    EXPECT_TRUE(wait_until([&] { return notepads() == 3; })) << dock.process().err();
    // The dock's notepads are no children of the test: they would outlive it.
    close_notepads();
    EXPECT_TRUE(wait_until([&] { return notepads() == 0; }));
}

}  // namespace
}  // namespace vm::test
