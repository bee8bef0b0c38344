#pragma once
// The Clipboard activity and the island's clipboard helpers.
#include <windows.h>

#include <string>

void HandleClipboardUpdate(HWND islandWindow);
std::wstring GetClipboardText(HWND window);
bool SetClipboardText(HWND window, const std::wstring& text);
