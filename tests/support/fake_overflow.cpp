/*
 * Runs a hidden popup window and a low-level keyboard hook together on one private thread. The
 * hook records key presses and turns Enter and Escape into posted messages, which the window
 * procedure answers by showing or hiding the window; that procedure also records positions. Both
 * callbacks find the object through g_current, and lock_ guards the recorded lists because tests
 * read them from another thread.
 */
#include "support/fake_overflow.h"

#include "support/wait.h"

namespace vm::test {
namespace {

constexpr UINT kShow = WM_APP + 1, kHide = WM_APP + 2;
// One stand-in at a time: the hook has no other way to find it.
std::atomic<FakeOverflow*> g_current{nullptr};

LRESULT CALLBACK keyboard_hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == WM_KEYDOWN)
        if (FakeOverflow* fake = g_current) {
            const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
            fake->note_key(key->vkCode);
            if (key->vkCode == VK_RETURN) PostMessageW(fake->window(), kShow, 0, 0);
            if (key->vkCode == VK_ESCAPE) PostMessageW(fake->window(), kHide, 0, 0);
        }
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK overflow_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kShow) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (msg == kHide) ShowWindow(hwnd, SW_HIDE);
    if (msg == WM_WINDOWPOSCHANGED) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
        // Showing or resizing in place carries SWP_NOMOVE, so only real position changes made
        // while the window is visible are recorded.
        if (!(pos->flags & SWP_NOMOVE) && IsWindowVisible(hwnd))
            if (FakeOverflow* fake = g_current) fake->note_move(POINT{pos->x, pos->y});
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

FakeOverflow::FakeOverflow(const wchar_t* window_class) {
    g_current = this;
    thread_ = std::thread([this, window_class] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = overflow_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = window_class;
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, window_class, L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, wc.hInstance, 0);
        window_ = w;
        // Stored after window_, so a constructor that sees a nonzero id can rely on window() being
        // set.
        thread_id_ = GetCurrentThreadId();
        // This loop also keeps the hook alive: Windows calls a low-level hook through the message
        // loop of the thread that installed it.
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        if (hook) UnhookWindowsHookEx(hook);
        DestroyWindow(w);
        UnregisterClassW(window_class, wc.hInstance);
    });
    wait_until([this] { return thread_id_ != 0; });
}

FakeOverflow::~FakeOverflow() {
    // Quitting the loop lets the owning thread destroy its own window; g_current is cleared only
    // after the join, when no callback can still use it.
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
    g_current = nullptr;
}

std::vector<POINT> FakeOverflow::moves() {
    std::lock_guard<std::mutex> hold(lock_);
    return moves_;
}

std::vector<DWORD> FakeOverflow::keys() {
    std::lock_guard<std::mutex> hold(lock_);
    return keys_;
}

void FakeOverflow::note_key(DWORD vk) {
    std::lock_guard<std::mutex> hold(lock_);
    keys_.push_back(vk);
}

void FakeOverflow::note_move(POINT p) {
    std::lock_guard<std::mutex> hold(lock_);
    moves_.push_back(p);
}

}  // namespace vm::test
