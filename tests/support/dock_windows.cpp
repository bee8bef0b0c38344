/*
 * Picks out a process's top-level windows by listing them all, then filtering on owning process
 * and class name; it also creates a topmost popup for tests to place beside them.
 */
#include "support/dock_windows.h"

#include <string>
#include <vector>

namespace vm::test {
namespace {

BOOL CALLBACK collect(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

}  // namespace

DockWindowSet find_dock_window_set(DWORD pid, const wchar_t* window_class) {
    std::vector<HWND> all;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&all));
    DockWindowSet w;
    for (HWND h : all) {
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner != pid) continue;
        wchar_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::wstring(name) == window_class) {
            // Both windows share one class, so the extended style tells them apart. If several
            // match, the last one enumerated wins.
            const bool transparent = GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT;
            (transparent ? w.visual : w.input) = h;
        } else if (std::wstring(name) == L"VelmoranBackBar") {
            // The first back bar is taken even when hidden; a later one replaces it only if
            // visible.
            if (!w.back_bar || IsWindowVisible(h)) w.back_bar = h;
        }
    }
    return w;
}

TopmostWindow::TopmostWindow(int left, int top, int right, int bottom) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranTestTopmost";
    // For a second instance this fails because the class exists, and the window is created from
    // the earlier registration.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP,
                              left, top, right - left, bottom - top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(window_, SW_SHOWNOACTIVATE);
}

RECT window_rect_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

}  // namespace vm::test
