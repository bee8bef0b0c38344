// The source names and badges of media sessions, and the text rules of the window searches.
#include "media/media_names.h"

#include <cwctype>
#include <iterator>
#include <utility>

namespace {

struct Entry {
    const wchar_t* key;
    const wchar_t* value;
};

// Lookup returns the first key found in the text, so row order decides when several fit: an id
// holding both "vlc" and "media" gives "VLC" because the broad key "media" stands last. Keys must
// be lower case, since the text is lowered before the search.
constexpr Entry kNames[] = {
    {L"youtube", L"YouTube"}, {L"spotify", L"Spotify"}, {L"chrome", L"Chrome"},     {L"msedge", L"Edge"},
    {L"edge", L"Edge"},       {L"firefox", L"Firefox"}, {L"vlc", L"VLC"},           {L"wmplayer", L"Windows Media"},
    {L"zune", L"Media Player"}, {L"media", L"Media Player"},
};
// Searched with a lowered display name, not an app id, so "edge" is enough here: both Edge rows of
// kNames resolve to "Edge".
constexpr Entry kBadges[] = {
    {L"youtube", L"YT"}, {L"spotify", L"SP"}, {L"chrome", L"CH"},
    {L"edge", L"ED"},    {L"firefox", L"FF"}, {L"vlc", L"VLC"},
};
// Site words come before any browser name in a window title, and the first row that fits wins:
// "Clip - YouTube - Chrome" gives "YT".
constexpr Entry kSiteBadges[] = {
    {L"youtube", L"YT"}, {L"netflix", L"NF"}, {L"prime video", L"PV"}, {L"amazon", L"PV"},
    {L"disney", L"D+"},  {L"hotstar", L"HS"}, {L"spotify", L"SP"},     {L"soundcloud", L"SC"},
};

// Substring search, not equality. The result points at a string literal and stays valid for good;
// null means that no key occurs in the text.
template <size_t N>
const wchar_t* Lookup(const Entry (&table)[N], const std::wstring& lower) {
    for (const Entry& e : table)
        if (lower.find(e.key) != std::wstring::npos) return e.value;
    return nullptr;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

bool EndsWith(const std::wstring& text, const wchar_t* tail) {
    const std::wstring t(tail);
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the tail.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

wchar_t Upper(wchar_t c) { return wchar_t(std::towupper(wint_t(c))); }

}  // namespace

std::wstring LowerMediaText(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// Known ids take their name from the table. Others are cut down: "Vendor.Tool!Player.Main" loses
// everything up to "!" and then everything from the first dot, which leaves "Player".
std::wstring ResolveMediaSourceName(const std::wstring& appId) {
    std::wstring name;
    if (const wchar_t* known = Lookup(kNames, LowerMediaText(appId))) {
        name = known;
    } else {
        name = appId;
        const size_t bang = name.find(L'!');
        // An id that ends in "!" keeps its text, as nothing would remain after the cut.
        if (bang != std::wstring::npos && bang + 1 < name.size()) name.erase(0, bang + 1);
        const size_t dot = name.find(L'.');
        if (dot != std::wstring::npos) name.erase(dot);
    }
    // What still looks like a path is rebuilt from the whole app id, because the first dot may
    // have been in a folder name. "C:\v1.2\player.exe" was cut to "C:\v1"; here it becomes
    // "player.exe", then "player", then "Player".
    if (name.find_first_of(L"\\/:") != std::wstring::npos) {
        const size_t sep = appId.find_last_of(L"\\/");
        name = sep == std::wstring::npos ? appId : appId.substr(sep + 1);
        const size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos) name.erase(dot);
        if (!name.empty()) name[0] = Upper(name[0]);
    }
    // An id that starts with a dot, for example, is cut down to nothing and ends here.
    return name.empty() ? L"Media" : name;
}

std::wstring SourceBadgeText(const std::wstring& name) {
    if (const wchar_t* known = Lookup(kBadges, LowerMediaText(name))) return known;
    if (name.empty()) return L"\u25B6";
    // A name outside the table gets a single letter: "Windows Media" gives "W".
    return std::wstring(1, Upper(name[0]));
}

bool IsBrowserAppId(const std::wstring& appId) {
    const std::wstring id = LowerMediaText(appId);
    return Contains(id, L"chrome") || Contains(id, L"edge") || Contains(id, L"msedge") || Contains(id, L"firefox") ||
           Contains(id, L"youtube");
}

std::wstring BrowserBadgeOfTitle(const std::wstring& windowTitle) {
    const wchar_t* known = Lookup(kSiteBadges, LowerMediaText(windowTitle));
    return known ? known : L"WEB";
}

std::wstring ImageFileNameLower(const std::wstring& imagePath) {
    const size_t sep = imagePath.find_last_of(L"\\/");
    return LowerMediaText(sep == std::wstring::npos ? imagePath : imagePath.substr(sep + 1));
}

// Tries the strictest rule first: the full file name inside the app id, then the name without its
// extension, then pairs for browsers and VLC whose id and file name differ. The caller must pass
// the id already lowered; the image path is lowered here.
bool SessionAppMatchesImage(const std::wstring& lowerAppId, const std::wstring& imagePath) {
    const std::wstring exe = ImageFileNameLower(imagePath);
    // An empty name would be found in every app id, so it has to be turned away before the
    // searches.
    if (exe.empty()) return false;
    const size_t dot = exe.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? exe : exe.substr(0, dot);
    if (Contains(lowerAppId, exe.c_str())) return true;
    // Stems under four letters could turn up inside unrelated ids by chance. That also shuts out
    // "vlc", which is why the last line tests it by name.
    if (stem.size() >= 4 && Contains(lowerAppId, stem.c_str())) return true;
    if (Contains(exe, L"chrome") && Contains(lowerAppId, L"chrome")) return true;
    // The id may say "edge" without the "ms" of the file name, which the stem test would miss.
    if (Contains(exe, L"msedge") && Contains(lowerAppId, L"edge")) return true;
    return Contains(exe, L"vlc") && Contains(lowerAppId, L"vlc");
}

std::wstring VlcTitleOfWindowText(const std::wstring& windowTitle) {
    std::wstring text = windowTitle;
    while (!text.empty() && text.back() == L' ') text.pop_back();
    // 16 is the length of "VLC media player". A title of just those words names no media, so the
    // size must be greater, not equal.
    if (text.size() <= 16 || !EndsWith(text, L"VLC media player")) return {};
    text.erase(text.size() - 16);
    while (!text.empty() && (text.back() == L'-' || text.back() == L' ')) text.pop_back();
    return text;
}

// Compares whole strings, unlike SessionAppMatchesImage: the id must be the full path, the file
// name, or the file name without ".exe". For "C:\Apps\player.exe" the ids "player.exe" and
// "player" both match, "play" does not.
bool SourceAppMatchesImage(const std::wstring& appId, const std::wstring& imagePath) {
    std::wstring id = LowerMediaText(appId);
    if (id.size() >= 2 && id.front() == L'"' && id.back() == L'"') id = id.substr(1, id.size() - 2);
    const std::wstring path = LowerMediaText(imagePath);
    const std::wstring file = ImageFileNameLower(imagePath);
    return path == id || file == id || file == id + L".exe";
}

bool MediaAppIdNamesFile(const std::wstring& appId) {
    // A drive path counts as a file whatever its extension; PlanMediaSourceLaunch then applies
    // IsProgramPath before it answers with a file to launch.
    return Contains(appId, L":\\") || (appId.size() >= 4 && EndsWith(appId, L".exe"));
}

bool IsProgramPath(const std::wstring& path) { return EndsWith(LowerMediaText(path), L".exe"); }
