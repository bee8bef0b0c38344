#pragma once
// Hiding the Windows taskbar while the dock runs and giving it back with its former auto-hide
// setting; the setting survives the dock in %LOCALAPPDATA%\Velmoran\taskbar-original.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/taskbar_state.h"

namespace vm {

// "Shell_TrayWnd" first (when present), then every "Shell_SecondaryTrayWnd".
std::vector<HWND> taskbar_windows();
std::optional<RECT> taskbar_rect();
std::wstring taskbar_original_path();

// Records the auto-hide setting once (only when no record exists), switches the taskbar to
// auto-hide and makes its windows invisible and click-through. Never fails.
void hide_taskbar();
// The same, asking `go_on` before each call into Explorer and stopping at the first false.
void hide_taskbar(const std::function<bool()>& go_on);
// Makes the taskbar windows visible again and, when the record could be read, gives back the
// auto-hide setting and deletes the record. Never fails.
void restore_taskbar();

// None for a minimised or invisible window; DWM's frame bounds, else the window rectangle.
std::optional<RECT> visible_window_bounds(HWND hwnd);
// Not a window, not visible, or cloaked by its app.
bool is_window_hidden(HWND hwnd);

}  // namespace vm
