#pragma once
// How the island names a media session's source: display names, badges, the site a browser
// plays, the VLC title in its window, and the rules by which a window or a path belongs to a
// session's app id. Pure text rules; the window searches that use them are in media_windows.h.
#include <string>

// Every character through towlower.
std::wstring LowerMediaText(std::wstring text);

// Display name of an app id; never empty ("Media" at worst).
std::wstring ResolveMediaSourceName(const std::wstring& appId);
// Two or three letters for a display name; never empty ("\u25B6" for an empty name).
std::wstring SourceBadgeText(const std::wstring& name);
bool IsBrowserAppId(const std::wstring& appId);
// The badge of the site a browser window's title names; "WEB" when none is known.
std::wstring BrowserBadgeOfTitle(const std::wstring& windowTitle);

// A session's app id (lower-cased) belongs to a window whose process image is `imagePath`.
bool SessionAppMatchesImage(const std::wstring& lowerAppId, const std::wstring& imagePath);
// The media title in a VLC window's title ("Song - VLC media player" gives "Song"); empty when
// the title is not a VLC title or names nothing.
std::wstring VlcTitleOfWindowText(const std::wstring& windowTitle);
// The file name of a process image path (after the last separator), lower-cased.
std::wstring ImageFileNameLower(const std::wstring& imagePath);

// A window whose process image is `imagePath` runs the source app `appId` (the app id as
// the session gives it; quotes and case do not matter).
bool SourceAppMatchesImage(const std::wstring& appId, const std::wstring& imagePath);

// What a click on the media source launches when no window of it was found.
struct MediaSourceLaunch {
    enum class Kind { Nothing, Settings, File, AppsFolder } kind = Kind::Nothing;
    std::wstring target;  // the path, or "shell:AppsFolder\<app id>"
};
// `fileExists` answers for a path. A file is launched only when it exists and is a program
// (".exe" in any case): a session's app id must not open documents or scripts.
template <class Exists>
MediaSourceLaunch PlanMediaSourceLaunch(std::wstring appId, Exists&& fileExists);

// ---- implementation of the template

bool MediaAppIdNamesFile(const std::wstring& appId);
bool IsProgramPath(const std::wstring& path);

template <class Exists>
MediaSourceLaunch PlanMediaSourceLaunch(std::wstring appId, Exists&& fileExists) {
    using Kind = MediaSourceLaunch::Kind;
    if (appId.empty()) return {Kind::Settings, L"ms-settings:"};
    if (appId.size() >= 2 && appId.front() == L'"' && appId.back() == L'"') appId = appId.substr(1, appId.size() - 2);
    if (!MediaAppIdNamesFile(appId)) return {Kind::AppsFolder, L"shell:AppsFolder\\" + appId};
    std::wstring path = appId;
    if (!fileExists(path)) {
        const size_t at = path.find(L" (x86)");
        if (at == std::wstring::npos) return {};
        std::wstring shorter = path;
        shorter.erase(at, 6);
        if (!fileExists(shorter)) return {};
        path = shorter;
    }
    if (!IsProgramPath(path)) return {};
    return {Kind::File, path};
}
