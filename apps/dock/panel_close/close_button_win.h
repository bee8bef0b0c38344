#pragma once
// The close button's window (show_panel_close_button and dismiss_open_flyout are the dock's
// services, runtime/dock_services.h).
#include <windows.h>

namespace vm {

// The button's window once made on this thread; null before the first show.
HWND panel_close_window();
// Between a show and the end of its polling (no flyout and faded out, 3.5 s after the show).
bool panel_close_polling();

}  // namespace vm
