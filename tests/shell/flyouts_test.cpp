// The overflow helper against a stand-in overflow window: hidden until the chord's Enter arrives
// (seen by a low-level keyboard hook, as SendInput reaches it), hidden again on Escape. The helper
// must place it beside the anchor on each edge, hold it there and close it on request.
#include <gtest/gtest.h>
#include <windows.h>

#include "shell/monitor.h"
#include "shell/system_flyouts.h"
#include "support/fake_overflow.h"
#include "support/wait.h"

namespace vm {
namespace {

TEST(TrayOverflow, PlacedBesideTheDockOnEachEdgeHeldAndClosed) {
    test::FakeOverflow overflow(kOverflowXamlClass);
    ASSERT_TRUE(overflow.window());
    auto monitor = primary_monitor_info();
    ASSERT_TRUE(monitor);
    const ScreenRect m = monitor->monitor;
    struct Case {
        std::uint8_t edge;
        ScreenPoint anchor;
    } cases[] = {
        {0, {(m.left + m.right) / 2, m.bottom - 40}},
        {1, {(m.left + m.right) / 2, m.top + 40}},
        {2, {m.left + 40, (m.top + m.bottom) / 2}},
        {3, {m.right - 40, (m.top + m.bottom) / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.edge));
        const ScreenPoint want = flyout_position(m, {0, 0, 300, 200}, c.anchor, c.edge, 0, 0);
        toggle_tray_overflow(c.anchor, c.edge);
        EXPECT_TRUE(flyout_flags().tray_overflow_running);
        // Slid in and held beside the anchor, fully opaque.
        EXPECT_TRUE(test::wait_until([&] {
            RECT r{};
            BYTE alpha = 0;
            GetWindowRect(overflow.window(), &r);
            GetLayeredWindowAttributes(overflow.window(), nullptr, &alpha, nullptr);
            return IsWindowVisible(overflow.window()) && r.left == want.x && r.top == want.y && alpha == 255;
        }));
        auto open_rect = system_flyout_rect();
        ASSERT_TRUE(open_rect);  // frame bounds or, where DWM refuses, the window rectangle, inset
        const int inset = (300 - open_rect->width()) / 2;  // the Windows 11 overflow's shadow
        EXPECT_GT(inset, 0);
        EXPECT_EQ(open_rect->left, want.x + inset);
        EXPECT_EQ(open_rect->top, want.y + inset);

        // A second click while it is held closes it: slide out, Escape, the helper ends.
        toggle_tray_overflow(c.anchor, c.edge);
        EXPECT_TRUE(test::wait_until([&] {
            return !IsWindowVisible(overflow.window()) && !flyout_flags().tray_overflow_running;
        }));
        EXPECT_FALSE(system_flyout_rect());
    }
}

}  // namespace
}  // namespace vm
