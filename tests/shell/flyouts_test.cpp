// The overflow helper against a stand-in overflow window: hidden until the chord's Enter arrives
// (seen by a low-level keyboard hook, as SendInput reaches it), hidden again on Escape. The helper
// must place it beside the anchor on each edge, hold it there and close it on request.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "shell/monitor.h"
#include "shell/system_flyouts.h"
#include "support/wait.h"

namespace vm {
namespace {

constexpr UINT kShow = WM_APP + 1, kHide = WM_APP + 2;
std::atomic<HWND> g_overflow{nullptr};

LRESULT CALLBACK keyboard_hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == WM_KEYDOWN) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        if (key->vkCode == VK_RETURN) PostMessageW(g_overflow, kShow, 0, 0);
        if (key->vkCode == VK_ESCAPE) PostMessageW(g_overflow, kHide, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK overflow_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kShow) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (msg == kHide) ShowWindow(hwnd, SW_HIDE);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// A hidden 300 x 200 window of the Windows 11 overflow's class on its own thread.
class FakeOverflow {
public:
    FakeOverflow() {
        thread_ = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = overflow_proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kOverflowXamlClass;
            RegisterClassW(&wc);
            g_overflow = CreateWindowExW(WS_EX_TOOLWINDOW, kOverflowXamlClass, L"", WS_POPUP, 0, 0, 300, 200, nullptr,
                                         nullptr, wc.hInstance, nullptr);
            HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, wc.hInstance, 0);
            thread_id_ = GetCurrentThreadId();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            if (hook) UnhookWindowsHookEx(hook);
            DestroyWindow(g_overflow);
            g_overflow = nullptr;
        });
        test::wait_until([this] { return thread_id_ != 0 && g_overflow.load() != nullptr; });
    }
    ~FakeOverflow() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND window() const { return g_overflow; }

private:
    std::thread thread_;
    std::atomic<DWORD> thread_id_{0};
};

TEST(TrayOverflow, PlacedBesideTheDockOnEachEdgeHeldAndClosed) {
    FakeOverflow overflow;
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
