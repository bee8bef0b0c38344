#pragma once
// What is in front of the island.
#include <windows.h>

// The foreground window (not the island, the desktop or the shell) covers its whole monitor
// with its client area. The client area, not the window: a maximised window's frame reaches
// past the monitor's edges wherever the work area is the whole monitor (the dock hides the
// taskbar), and such a window is no full-screen one.
bool IsForegroundFullscreen(HWND island);

// A screen-snipping tool is the foreground program: the island then keeps its place in the
// z-order and shows no backdrops, so it stays out of the user's screenshot. Asked again at most
// every 100 ms.
bool IsSnippingToolForeground();

// Makes the island the active, foreground window, for what takes the keyboard (quick lookup,
// the island's menu).
void TakeForeground(HWND island);
