// The close button's window over a helper window of the quick-settings flyout's class, made by
// this process: its place at the corner, Escape, clicks inside and outside, the button itself,
// and a flyout that opens too late.
#include <gtest/gtest.h>

#include <windows.h>

#include "panel_close/close_button_win.h"
#include "runtime/dock_services.h"
#include "shell/system_flyouts.h"
#include "support/input.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace std::chrono_literals;

using test::pump;
using test::pump_for;
using test::pump_until;

// Drives the real close button window with synthetic clicks and keys over a flyout window that the
// fixture creates on the test thread. That flyout answers messages only while this thread pumps,
// so waits go through pump_for and pump_until rather than a plain sleep. The tests share one
// button window, so each must leave it idle for the next.
void click_at(POINT p) {
    SetCursorPos(p.x, p.y);
    pump_for(50ms);
    test::send_buttons();
}

void press_escape() { test::send_key(VK_ESCAPE); }

RECT button_rect() {
    RECT r{};
    GetWindowRect(panel_close_window(), &r);
    return r;
}

bool button_shown() {
    HWND w = panel_close_window();
    return w && IsWindowVisible(w);
}

class CloseButtonWindow : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kControlCenterClass;
        // Registration lasts for the whole process, so from the second test on this call fails
        // because the class exists; the result is ignored on purpose.
        RegisterClassW(&wc);
        // Parks the pointer outside the flyout's rectangle, 1400 to 1800 by 500 to 1000.
        SetCursorPos(10, 10);
    }
    void TearDown() override {
        if (flyout_) DestroyWindow(flyout_);
        // Back to idle for the next test (3.5 s after the show at most).
        pump_until([] { return !panel_close_polling() && !button_shown(); });
    }
    void open_flyout() {
        flyout_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kControlCenterClass, L"flyout",
                                  WS_POPUP | WS_VISIBLE, 1400, 500, 400, 500, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(flyout_);
    }
    // IsWindowVisible also returns FALSE for a destroyed window, so a flyout that is hidden and
    // one that is gone both count as closed.
    bool flyout_open() const { return IsWindowVisible(flyout_) != FALSE; }
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    void shown_at_the_corner() {
        ASSERT_TRUE(pump_until([] {
            const RECT r = button_rect();
            // The button rises 6 px while fading in, so 468 (500 - 6 - 26) is reached only at the
            // end of the rise.
            return button_shown() && r.top == 468;
        }));
        const RECT r = button_rect();
        EXPECT_EQ(r.left, 1774);
        EXPECT_EQ(r.right, 1800);
        EXPECT_EQ(r.bottom, 494);
        EXPECT_TRUE(GetWindowLongPtrW(panel_close_window(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    }

    HWND flyout_ = nullptr;
};

TEST_F(CloseButtonWindow, SitsAtTheCornerAndEscapeClosesBoth) {
    show_panel_close_button(1);
    open_flyout();
    shown_at_the_corner();
    press_escape();
    ASSERT_TRUE(pump_until([&] { return !flyout_open(); }));
    ASSERT_TRUE(pump_until([] { return !button_shown(); }));
}

TEST_F(CloseButtonWindow, AClickInsideKeepsThemAndOneOutsideClosesBoth) {
    open_flyout();
    show_panel_close_button(0);
    shown_at_the_corner();
    click_at({1500, 700});
    // Leaves time for a wrong close to show before the two checks.
    pump_for(400ms);
    EXPECT_TRUE(flyout_open());
    EXPECT_TRUE(button_shown());
    click_at({300, 300});
    ASSERT_TRUE(pump_until([&] { return !flyout_open(); }));
    ASSERT_TRUE(pump_until([] { return !button_shown(); }));
}

TEST_F(CloseButtonWindow, ClickingTheButtonClosesTheFlyout) {
    open_flyout();
    show_panel_close_button(1);
    shown_at_the_corner();
    // The centre of the button: (1774 + 1800) / 2 and (468 + 494) / 2.
    click_at({1787, 481});
    ASSERT_TRUE(pump_until([&] { return !flyout_open(); }));
    ASSERT_TRUE(pump_until([] { return !button_shown(); }));
}

TEST_F(CloseButtonWindow, AFlyoutLaterThanTheWaitGetsNone) {
    show_panel_close_button(1);
    // With no flyout in sight the polling ends by itself; only then does the flyout open.
    ASSERT_TRUE(pump_until([] { return !panel_close_polling(); }));
    open_flyout();
    pump_for(300ms);
    EXPECT_FALSE(button_shown());
}

TEST_F(CloseButtonWindow, DismissClosesAnOpenFlyout) {
    // No show comes first: the dismiss must work without a button on screen.
    open_flyout();
    dismiss_open_flyout();
    ASSERT_TRUE(pump_until([&] { return !flyout_open(); }));
}

}  // namespace
}  // namespace vm
