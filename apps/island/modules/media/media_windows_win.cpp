// Window searches of the media module over EnumWindows and process image paths.
#include "media/media_windows.h"

#include "app_windows/app_windows.h"
#include "state/island_shared.h"
#include "media/media_names.h"

BOOL CALLBACK MatchSessionAppWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<SessionAppWindowSearch*>(param);
    // The island's own window is passed over, so it can never stand for the source app.
    if (!IsWindowVisible(window) || window == IslandWindow.load()) return TRUE;
    std::wstring path;
    if (!GetProcessImagePath(window, path)) return TRUE;
    if (!SessionAppMatchesImage(search.lowerAppId, path)) return TRUE;
    search.found = window;
    // FALSE ends the enumeration, so the first matching window wins; a path that cannot be read
    // only moves on to the next one.
    return FALSE;
}

namespace {
HWND FindSessionAppWindow(const std::wstring& appId) {
    // The id is lowered once here, because the callback compares it as given for every window.
    SessionAppWindowSearch search{LowerMediaText(appId)};
    EnumWindows(MatchSessionAppWindow, LPARAM(&search));
    return search.found;
}
}  // namespace

std::wstring BrowserTabBadge(const std::wstring& appId) {
    HWND window = FindSessionAppWindow(appId);
    if (!window) return L"WEB";
    // The buffer holds 191 units and the terminator; a longer title is cut before the badge is
    // derived from it.
    wchar_t title[192] = {};
    GetWindowTextW(window, title, 192);
    return BrowserBadgeOfTitle(title);
}

SharedPixels GetSessionAppIcon(const std::wstring& appId) {
    HWND window = FindSessionAppWindow(appId);
    return window ? GetWindowIconPixels(window, 32) : nullptr;
}

std::wstring FindVlcTitle() {
    // Each step continues after the previous top-level window; a null result ends the walk.
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, nullptr); w; w = FindWindowExW(nullptr, w, nullptr, nullptr)) {
        if (!IsWindowVisible(w)) continue;
        wchar_t title[512] = {};
        if (GetWindowTextW(w, title, 512) < 1) continue;
        const std::wstring candidate = VlcTitleOfWindowText(title);
        if (candidate.empty()) continue;
        std::wstring path;
        // A matching title is not enough: the process's file name must contain "vlc" too.
        if (!GetProcessImagePath(w, path) || ImageFileNameLower(path).find(L"vlc") == std::wstring::npos) continue;
        return candidate;
    }
    return {};
}

BOOL CALLBACK MatchSourceWindow(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<SourceWindowSearch*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t text[SourceWindowSearch::kTextUnits + 1] = {};
    GetWindowTextW(window, text, int(SourceWindowSearch::kTextUnits + 1));
    if (text[0] && !search.lowerTitle.empty() && LowerMediaText(text).find(search.lowerTitle) != std::wstring::npos) {
        // A title match settles the search at once.
        search.byTitle = window;
        return FALSE;
    }
    // A process match is only remembered, first one kept, since a later window may still match by
    // title.
    if (!search.byProcess && !search.appId.empty()) {
        std::wstring path;
        if (GetProcessImagePath(window, path) && SourceAppMatchesImage(search.appId, path)) search.byProcess = window;
    }
    return TRUE;
}
