// The App cell and the window procedure in-process: a one-shot reaction that meets a busy App
// is tried again instead of being lost, and the shared look answers false while it is busy.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/app.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_names.h"
#include "runtime/dock_window.h"
#include "runtime/events.h"
#include "support/stderr_capture.h"

namespace vm {
namespace {

class RunDockWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        root_ = std::wstring(tmp) + L"vmbusy-" + std::to_wstring(GetCurrentProcessId());
        std::filesystem::create_directories(root_);
        SetEnvironmentVariableW(L"APPDATA", root_.c_str());
        SetEnvironmentVariableW(L"LOCALAPPDATA", root_.c_str());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = dock_wnd_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoranBusyTest";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                  nullptr);
        ASSERT_TRUE(window_);
        auto& g = dock_globals();
        set_once(g.msg_config_changed, RegisterWindowMessageW(kConfigChangedMessage));
        config_changed_ = g.msg_config_changed.load();
        auto app = std::make_unique<App>();
        auto graphics = create_graphics();
        ASSERT_TRUE(graphics.ok()) << graphics.error().full();
        app->graphics = std::move(graphics.value());
        app->input_window = window_;
        app->visual_window = window_;
        app->windows.push_back({"c:\\x.exe", window_, false});
        install_app(std::move(app));
    }
    void TearDown() override {
        install_app(nullptr);
        DestroyWindow(window_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        CoUninitialize();
    }
    // Delivers a message to the dock window from inside a running reaction.
    void send_while_busy(UINT msg, WPARAM wp, LPARAM lp) {
        run_event("prueba", [&](App&) -> Outcome {
            SendMessageW(window_, msg, wp, lp);
            return Ok{};
        });
    }
    std::wstring root_;
    HWND window_ = nullptr;
    UINT config_changed_ = 0;
};

TEST_F(RunDockWindow, TimerMetWhileBusyIsArmedAgain) {
    for (unsigned id : {unsigned(TIMER_RECOMPOSE), unsigned(TIMER_HIDING), unsigned(TIMER_APPBAR)}) {
        SCOPED_TRACE(id);
        KillTimer(window_, id);
        send_while_busy(WM_TIMER, id, 0);
        EXPECT_TRUE(KillTimer(window_, id));  // armed again: it will fire once the App is free
    }
    // The repeating snapshot timer is never killed, so it needs nothing.
    send_while_busy(WM_TIMER, TIMER_SNAPSHOT, 0);
    EXPECT_FALSE(KillTimer(window_, TIMER_SNAPSHOT));
    // A timer that finds the App free runs and stays off.
    SendMessageW(window_, WM_TIMER, TIMER_HIDING, 0);
    EXPECT_FALSE(KillTimer(window_, TIMER_HIDING));
}

TEST_F(RunDockWindow, ReloadMetWhileBusyIsRepostedOnce) {
    send_while_busy(config_changed_, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window_, config_changed_, config_changed_, PM_REMOVE));
    EXPECT_EQ(msg.lParam, kReloadReposted);
    // The re-posted one meeting a busy App again is not re-posted forever.
    send_while_busy(config_changed_, 0, kReloadReposted);
    EXPECT_FALSE(PeekMessageW(&msg, window_, config_changed_, config_changed_, PM_REMOVE));

    // Delivered with the App free, the reload applies the file.
    Config record = Config::defaults();
    record.islandEnabled = false;  // no island from a test
    record.islandScale = 150;
    ASSERT_TRUE(save_config(config_path(), record).ok());
    SendMessageW(window_, config_changed_, 0, kReloadReposted);
    bool applied = false;
    app_cell().with_shared([&](const App& app) { return applied = app.config.islandScale == 150; });
    EXPECT_TRUE(applied);
}

// The re-hide's answer meeting a busy App: posted again once, then kept (not posted again and
// again, each time with a line) and handed over on the loop's next turn with the App free.
TEST_F(RunDockWindow, RehideAnswerMetWhileBusyIsRepostedOnceThenKeptForTheNextTurn) {
    app_cell().with_exclusive([](App& app) { app.config.islandEnabled = false; });  // no island from a test
    auto registered = [] {
        bool yes = false;
        app_cell().with_shared([&](const App& app) { return yes = app.appbar.registered; });
        return yes;
    };
    test::StderrCapture err;
    send_while_busy(WM_TASKBAR_REHIDDEN, 1, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window_, WM_TASKBAR_REHIDDEN, WM_TASKBAR_REHIDDEN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, kRehiddenReposted);
    send_while_busy(WM_TASKBAR_REHIDDEN, 1, kRehiddenReposted);
    EXPECT_FALSE(PeekMessageW(&msg, window_, WM_TASKBAR_REHIDDEN, WM_TASKBAR_REHIDDEN, PM_REMOVE));
    EXPECT_FALSE(registered());

    // A turn while the App is busy keeps it; the next free one hands it over, once.
    run_event("prueba", [](App&) -> Outcome {
        answer_pending_rehide();
        return Ok{};
    });
    EXPECT_FALSE(registered());
    answer_pending_rehide();
    EXPECT_TRUE(registered());
    app_cell().with_exclusive([](App& app) { app.appbar.registered = false; });
    answer_pending_rehide();
    EXPECT_FALSE(registered());

    std::string lines = err.text();
    std::size_t busy = 0;
    for (std::size_t at = 0; (at = lines.find("ocultar la barra de Windows: el dock estaba ocupado", at)) != std::string::npos; ++at)
        ++busy;
    EXPECT_EQ(busy, 2u) << lines;
}

TEST_F(RunDockWindow, ReloadMovesPinsAndResetsThePointer) {
    app_cell().with_exclusive([](App& app) {
        app.model = DockModel::create({"c:\\explorer.exe", "a.exe", "b.exe"}, {});
        app.config.pinned = app.model.pinned;
        app.drag = ItemDrag{"b.exe", {}, true};
        app.pointer_inside = true;
    });
    Config record = Config::defaults();
    record.islandEnabled = false;
    // Moved to the side dock by the settings program.
    record.pinned = {"c:\\explorer.exe", "b.exe"};
    record.secondDock.pinned = {"a.exe"};
    record.position = DockPosition::Top;
    record.autoHide = true;
    ASSERT_TRUE(save_config(config_path(), record).ok());
    SendMessageW(window_, config_changed_, 0, 0);
    app_cell().with_shared([](const App& app) {
        EXPECT_EQ(app.model.pinned, (std::vector<std::string>{"c:\\explorer.exe", "b.exe"}));
        EXPECT_FALSE(app.drag.has_value());  // ended without unpinning
        EXPECT_FALSE(app.pointer_inside);
        EXPECT_EQ(app.hide_spring.target, 1.0f);
        EXPECT_EQ(app.config.position, DockPosition::Top);
        return true;
    });
    auto saved = load_config(config_path());
    ASSERT_TRUE(saved.ok() && saved.value());
    EXPECT_EQ(saved.value()->pinned, (std::vector<std::string>{"c:\\explorer.exe", "b.exe"}));
    EXPECT_EQ(saved.value()->secondDock.pinned, std::vector<std::string>{"a.exe"});
}

TEST_F(RunDockWindow, TrackedWindowLookIsFalseWhileBusy) {
    EXPECT_TRUE(is_tracked_window(window_));
    bool inside = true;
    run_event("prueba", [&](App&) -> Outcome {
        inside = is_tracked_window(window_);
        return Ok{};
    });
    EXPECT_FALSE(inside);
}

}  // namespace
}  // namespace vm
