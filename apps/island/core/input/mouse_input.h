#pragma once
// The island window's mouse handlers, in the window procedure's order.
#include <windows.h>

void OnIslandMouseMove(HWND window, WPARAM wParam, LPARAM lParam);
// False sends the press on to the default procedure.
bool OnIslandLButtonDown(HWND window, WPARAM wParam, LPARAM lParam);
void OnIslandLButtonUp(HWND window, WPARAM wParam, LPARAM lParam);
void OnIslandMButtonUp(HWND window);
void OnIslandMouseWheel(HWND window, WPARAM wParam, LPARAM lParam);
void OnIslandCaptureChanged(HWND window, LPARAM lParam);
void OnIslandMouseLeave();
void OnIslandLButtonDblClk();
// WM_SETCURSOR with HTCLIENT: true when a cursor was set.
bool OnIslandSetCursor(HWND window);
