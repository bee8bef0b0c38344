// The dock's notifications item in-process: it pulses after a new glow entry and stops at the
// first recomposition 1.4 s later; its badge follows the unseen count.
#include <gtest/gtest.h>

#include <filesystem>

#include "dock/notifications/fake_source.h"
#include "runtime/app.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_window.h"
#include "runtime/events.h"
#include "support/environment.h"

using namespace std::chrono_literals;

namespace vm::test {
namespace {

// Uses the real window procedure and an installed App on a window that is never shown. Messages
// are sent straight to that window, so the test needs no message loop.
class NotificationPulse : public ::testing::Test {
protected:
    void SetUp() override {
        // Paired with CoUninitialize at the end of TearDown, after the App has been dropped.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = dock_wnd_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoranPulseTest";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                  nullptr);
        ASSERT_TRUE(window_);
        auto app = std::make_unique<App>();
        auto graphics = create_graphics();
        ASSERT_TRUE(graphics.ok()) << graphics.error().full();
        app->graphics = std::move(graphics.value());
        // One window fills both roles.
        app->input_window = window_;
        app->visual_window = window_;
        install_app(std::move(app));
        NotificationEnv env;
        // Replaces the clock, so the pulse's age changes only when the test moves it.
        env.now = [this] { return clock.now(); };
        set_notification_env(env);
        notification_options().dock_flash = true;
        reset_centre();
    }
    void TearDown() override {
        // The App goes first, while its window and COM are still there.
        install_app(nullptr);
        DestroyWindow(window_);
        reset_notification_env();
        reset_centre();
        CoUninitialize();
    }
    // The notifications item's text and pulse after the dock handled WM_NOTIFICATIONS_CHANGED.
    std::pair<std::string, int> item() {
        // SendMessageW returns only after the window procedure has handled the message, so the
        // slots read next are already recomposed.
        SendMessageW(window_, WM_NOTIFICATIONS_CHANGED, 0, 0);
        // The -1 stands for no notifications item found, which differs from an item whose pulse is
        // 0.
        std::pair<std::string, int> out{"", -1};
        run_event("prueba", [&](App& app) -> Outcome {
            for (const auto& s : app.slots)
                if (s.id && s.id->find("notif:") != std::string::npos) out = {*s.id, s.pulse};
            return Ok{};
        });
        return out;
    }
    UserFolders folders_;
    HWND window_ = nullptr;
    ManualClock clock;
};

TEST_F(NotificationPulse, GlowsThenStopsAtTheFirstRecompositionAfterOnePointFourSeconds) {
    auto quiet = item();
    ASSERT_NE(quiet.second, -1) << "no notifications item";
    EXPECT_EQ(quiet.second, 0);
    EXPECT_NE(quiet.first.find("notif:0"), std::string::npos);
    {
        auto& c = notification_center();
        std::lock_guard g(c.lock);
        Notification n;
        n.id = 1;
        n.app_name = "Mail";
        // The glow entry with its time drives the pulse, while the unseen set below drives the
        // number in the item's id; both are needed for the two checks that follow.
        c.center.glow.push_back({n, clock.now()});
        c.center.unseen.insert(1);
    }
    auto glowing = item();
    EXPECT_EQ(glowing.second, 1);
    EXPECT_NE(glowing.first.find("notif:1"), std::string::npos);
    // At 1399 ms the item still pulses and at 1400 ms it doesn't, so the limit itself already
    // belongs to the quiet side.
    clock.advance(1399ms);
    EXPECT_EQ(item().second, 1);
    clock.advance(1ms);
    EXPECT_EQ(item().second, 0);
    notification_options().dock_flash = false;  // the flash off: never a pulse
    // The clock is back at the time the entry was stamped, when the pulse was 1; now the flash is
    // off and it must be 0.
    clock.advance(-1400ms);
    EXPECT_EQ(item().second, 0);
}

}  // namespace
}  // namespace vm::test
