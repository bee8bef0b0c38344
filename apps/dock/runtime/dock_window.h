#pragma once
#include <windows.h>

namespace vm {

LRESULT CALLBACK dock_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
// Hands a kept re-hide answer to the App once it is free; the message loop calls it every turn.
void answer_pending_rehide();

}  // namespace vm
