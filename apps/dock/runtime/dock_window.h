#pragma once
#include <windows.h>

namespace vm {

LRESULT CALLBACK dock_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

}  // namespace vm
