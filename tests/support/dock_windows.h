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

}  // namespace vm::test
