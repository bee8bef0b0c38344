#pragma once
// The window searches behind a media session's source: its icon, the site a browser shows,
// VLC's title, and the window a click on the source brings to the front. They skip windows
// that cannot be inspected and report nothing.
#include <windows.h>

#include <string>

#include "state/live_state.h"

struct SessionAppWindowSearch {
    std::wstring lowerAppId;
    HWND found = nullptr;
};
// EnumWindows callback; `param` is a SessionAppWindowSearch.
BOOL CALLBACK MatchSessionAppWindow(HWND window, LPARAM param);

std::wstring BrowserTabBadge(const std::wstring& appId);
// The 32 x 32 icon of the app's window; none without a window.
SharedPixels GetSessionAppIcon(const std::wstring& appId);
std::wstring FindVlcTitle();

struct SourceWindowSearch {
    // Window texts are read up to this many units: a longer title is never found in one.
    static constexpr size_t kTextUnits = 511;
    std::wstring lowerTitle, appId;  // the title already lower case, empty when not searched
    HWND byTitle = nullptr, byProcess = nullptr;
};
// EnumWindows callback; `param` is a SourceWindowSearch.
BOOL CALLBACK MatchSourceWindow(HWND window, LPARAM param);
