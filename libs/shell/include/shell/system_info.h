#pragma once
// Small questions about the system the dock's look and behaviour depend on.
#include <windows.h>

namespace vm {

// Windows 11 behaviours apply (build 22000 or later, or the build could not be read).
// Computed once per process.
bool windows_build();
bool system_uses_light_theme();
bool client_area_animation_enabled();
bool transparency_enabled();
// Turns DWM's open/close/minimise transitions of a window on or off; failures are ignored.
void set_window_transitions(HWND hwnd, bool enabled);

}  // namespace vm
