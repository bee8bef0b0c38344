#pragma once
// Telling a running dock that config.json changed.
#include <windows.h>

namespace vm {

inline constexpr wchar_t kConfigChangedMessage[] = L"Velmoran.ConfigChanged";
inline constexpr wchar_t kDockWindowClass[] = L"VelmoranWindow";
inline constexpr wchar_t kSideDockWindowClass[] = L"VelmoranSideWindow";

// Posts "Velmoran.ConfigChanged" (both parameters 0) to the top-level window of that class;
// 0 on success, else the Windows error code (no such window, failed post).
DWORD notify_dock_config_changed(const wchar_t* window_class);

}  // namespace vm
