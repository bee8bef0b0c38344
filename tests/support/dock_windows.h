#pragma once
// The windows of a running dock process, found from outside.
#include <windows.h>

namespace vm::test {

struct DockWindowSet {
    HWND visual = nullptr, input = nullptr, back_bar = nullptr;
};
// The dock's visual (click-through) and input windows and its shown back bar.
DockWindowSet find_dock_window_set(DWORD pid, const wchar_t* window_class = L"VelmoranWindow");
RECT window_rect_of(HWND window);

// A topmost popup of the test's own, shown without taking the focus: a stand-in for one of the
// dock's topmost windows, or another program's topmost window beside the dock's. A tool window,
// so the dock never lists it.
class TopmostWindow {
public:
    TopmostWindow(int left, int top, int right, int bottom);
    // Any rectangle with left, top, right and bottom.
    template <class Rect>
    explicit TopmostWindow(const Rect& r) : TopmostWindow(r.left, r.top, r.right, r.bottom) {}
    ~TopmostWindow() { DestroyWindow(window_); }
    TopmostWindow(const TopmostWindow&) = delete;
    TopmostWindow& operator=(const TopmostWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

}  // namespace vm::test
