#pragma once
// Which application a window belongs to and its icon, for the activities that name their source.
#include <windows.h>

#include <string>

#include "state/live_state.h"

bool GetProcessImagePath(HWND window, std::wstring& path);
// An icon the caller owns; the system's generic application icon when nothing better exists.
HICON GetProcessImageIcon(DWORD processId);
SharedPixels GetWindowIconPixels(HWND window, int size);
// The icon of the first visible window whose title or program names the app.
SharedPixels FindAppWindowIcon(const std::wstring& appName);
// Shell and dock windows (and untitled ones) are never credited as a source.
bool IsShellOrDockWindow(HWND window, const std::wstring& title);

// Pure parts of the searches.
std::wstring LowerText(std::wstring text);
// The lower-cased file name after the last separator, ".exe" removed from names of 5 or more.
std::wstring ProgramNameOfPath(const std::wstring& path);
// A program name matches when it holds the app name or the app name holds it, however short:
// a player whose program file is "vlc.exe" is found under the name "VLC media player".
bool ProgramNameMatches(const std::wstring& programName, const std::wstring& lowerAppName);
