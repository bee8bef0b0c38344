// The real dock's flights under Wine and Xvfb: a closed window's last picture flies into its
// item in a short-lived flight window over its path; no flight where the dock may not
// animate; minimising runs none here (no thumbnails) and the dock keeps running. And the
// teardown puts a window moved away for its opening back.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "runtime/app.h"
#include "runtime/dock_names.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;

class Dock {
public:
    explicit Dock(const std::string& config_json) {
        std::filesystem::create_directories(folder_.fs_path() / L"Roaming" / L"Velmoran");
        std::filesystem::create_directories(folder_.fs_path() / L"Local");
        write_file(folder_.path() + L"\\Roaming\\Velmoran\\config.json", config_json);
        process_ = start_captured(velmoran_exe(), {},
                                  {{L"APPDATA", folder_.path() + L"\\Roaming"},
                                   {L"LOCALAPPDATA", folder_.path() + L"\\Local"}});
    }
    ~Dock() {
        if (process_) stop_dock(*process_);
    }
    Started& process() { return *process_; }
    bool shown() {
        return wait_until([&] {
            auto w = find_dock_window_set(process_->pid());
            return w.visual && IsWindowVisible(w.visual);
        });
    }
    std::vector<WindowInfo> flights() {
        std::vector<WindowInfo> shown;
        for (const auto& w : windows_of_class(kFlightWindowClass, process_->pid()))
            if (IsWindowVisible(w.hwnd)) shown.push_back(w);
        return shown;
    }

private:
    TempDir folder_{L"vm-flight"};
    std::unique_ptr<Started> process_;
};

// A notepad in front long enough for the dock to keep its picture, then closed.
struct Notepad {
    Child child = Child::start(system_program(L"notepad.exe"), L"");
    HWND window = nullptr;

    bool in_front() {
        if (!wait_until([&] { return (window = find_window_of_process(child.pid())) != nullptr; })) return false;
        SetWindowPos(window, nullptr, 200, 150, 700, 500, SWP_NOZORDER);
        return wait_until([&] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        });
    }
    // Asks it to close; the flight is watched for while it goes.
    void ask_to_close() {
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    }
    void close() {
        ask_to_close();
        if (!child.wait_exit(60s)) child.stop();
    }
};

// Watches the dock's flight windows for a while; the first one seen, with its extent.
struct Seen {
    std::optional<WindowInfo> flight;
    RECT rect{};
};
Seen watch_flights(Dock& dock, std::chrono::milliseconds how_long) {
    Seen seen;
    wait_until(
        [&] {
            auto shown = dock.flights();
            if (shown.empty()) return false;
            seen.flight = shown.front();
            GetWindowRect(shown.front().hwnd, &seen.rect);
            return true;
        },
        how_long);
    return seen;
}

// The picture of the window in front is taken every 2 s; a few turns of it.
void let_the_dock_keep_its_picture() { std::this_thread::sleep_for(5s); }

TEST(FlightBlackBox, AClosedWindowFliesIntoItsItem) {
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.shown()) << dock.process().err();
    Notepad notepad;
    ASSERT_TRUE(notepad.in_front());
    let_the_dock_keep_its_picture();
    EXPECT_TRUE(dock.flights().empty());
    notepad.ask_to_close();
    const Seen seen = watch_flights(dock, 20s);
    notepad.close();
    ASSERT_TRUE(seen.flight) << dock.process().err();
    const DWORD ex = seen.flight->ex_style;
    for (DWORD bit : {DWORD(WS_EX_NOACTIVATE), DWORD(WS_EX_LAYERED), DWORD(WS_EX_TOOLWINDOW),
                      DWORD(WS_EX_TRANSPARENT), DWORD(WS_EX_TOPMOST)})
        EXPECT_EQ(ex & bit, bit) << std::hex << ex;
    EXPECT_EQ(seen.flight->style & WS_POPUP, DWORD(WS_POPUP));
    // Over the picture's path, from the closed window's place (200, 150, 900, 650) down into the
    // dock at the bottom; on the monitor, never all of it (Wine hands a window over the whole
    // monitor to the window manager, and destroying it then waits two seconds for one).
    EXPECT_GE(seen.rect.left, 0);
    EXPECT_LE(seen.rect.left, 210);
    EXPECT_LE(seen.rect.top, 160);
    EXPECT_GE(seen.rect.top, 140);
    EXPECT_GE(seen.rect.right, 890);
    EXPECT_LE(seen.rect.right, 1920);
    EXPECT_GT(seen.rect.bottom, 1000);
    EXPECT_LE(seen.rect.bottom, 1080);
    // Short-lived: gone once its picture has poured in.
    EXPECT_TRUE(wait_until([&] { return windows_of_class(kFlightWindowClass, dock.process().pid()).empty(); }, 20s));
    EXPECT_FALSE(dock.process().wait(0ms));
}

TEST(FlightBlackBox, NoFlightWhereTheDockMayNotAnimate) {
    struct Case {
        const char* what;
        const char* config;
    };
    const Case cases[] = {
        {"genie off", R"({"islandEnabled": false, "genie": false})"},
        {"dock at the top", R"({"islandEnabled": false, "position": "top"})"},
        {"reduced motion", R"({"islandEnabled": false, "reducedMotion": true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dock dock(c.config);
        ASSERT_TRUE(dock.shown()) << dock.process().err();
        Notepad notepad;
        ASSERT_TRUE(notepad.in_front());
        let_the_dock_keep_its_picture();
        notepad.ask_to_close();
        EXPECT_FALSE(watch_flights(dock, 6s).flight);
        notepad.close();
        EXPECT_TRUE(windows_of_class(kFlightWindowClass, dock.process().pid()).empty());
    }
}

TEST(FlightBlackBox, MinimisingRunsNoFlightHereAndTheDockKeepsRunning) {
    Dock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.shown()) << dock.process().err();
    Notepad notepad;
    ASSERT_TRUE(notepad.in_front());
    let_the_dock_keep_its_picture();
    ShowWindow(notepad.window, SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] { return IsIconic(notepad.window) != FALSE; }));
    // No thumbnails under Wine: no minimise flight, so no snapshot is kept and nothing flies.
    EXPECT_FALSE(watch_flights(dock, 4s).flight);
    ShowWindow(notepad.window, SW_RESTORE);
    EXPECT_FALSE(watch_flights(dock, 3s).flight);
    EXPECT_TRUE(dock.shown());
    EXPECT_FALSE(dock.process().wait(0ms)) << dock.process().err();
    notepad.close();
}

// The teardown puts a window moved below the screen for its opening back before anything else.
TEST(FlightOpening, TheTeardownPutsTheWindowBack) {
    Notepad notepad;
    ASSERT_TRUE(wait_until([&] { return (notepad.window = find_window_of_process(notepad.child.pid())) != nullptr; }));
    SetWindowPos(notepad.window, nullptr, 150, 120, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT before{};
    GetWindowRect(notepad.window, &before);
    const int below = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN) + 64;
    SetWindowPos(notepad.window, nullptr, before.left, below, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    {
        auto app = std::make_unique<App>();
        OpeningWindow opening;
        opening.window = notepad.window;
        opening.saved_rect = {before.left, before.top, before.right, before.bottom};
        app->opening_window = opening;
        drop_app(*app);
        EXPECT_FALSE(app->opening_window);
    }
    EXPECT_TRUE(wait_until([&] {
        RECT now{};
        GetWindowRect(notepad.window, &now);
        return now.left == before.left && now.top == before.top;
    }, 10s));
    notepad.close();
}

}  // namespace
}  // namespace vm::test
