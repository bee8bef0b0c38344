#pragma once
// The island's popup menus.
#include <windows.h>

#include "input/island_menu.h"

// The context menu at a client point (WM_RBUTTONUP's lParam).
void ShowIslandContextMenu(HWND window, LPARAM clientPoint);
// The Media source menu alone at a screen point (x low 32 bits, y high 32 bits).
void ShowMediaSourceMenu(HWND window, LONG_PTR screenPoint);
// Appends the Media source items to a popup and fills `entries`.
void BuildMediaSourceMenu(MediaSourceMenu& entries, HMENU menu);
// The path of velmoran-settings.exe beside `modulePath`; empty when it cannot be made.
std::wstring SettingsProgramBeside(const std::wstring& modulePath, size_t capacity = 260);
