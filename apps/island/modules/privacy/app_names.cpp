/*
 * Reduces a consent-store key name to a short base, then looks up its lower-case form in a small
 * table of known programs. A table hit gives the friendly name; otherwise the base is returned in
 * its own case.
 */
#include "privacy/app_names.h"

#include <cwctype>

namespace {

struct KnownName {
    const wchar_t* base;
    const wchar_t* friendly;
};

constexpr KnownName kKnown[] = {
    {L"msedge", L"Microsoft Edge"}, {L"chrome", L"Google Chrome"}, {L"brave", L"Brave"},
    {L"firefox", L"Firefox"},       {L"discord", L"Discord"},      {L"zoom", L"Zoom"},
    {L"obs64", L"OBS Studio"},      {L"obs32", L"OBS Studio"},     {L"obs", L"OBS Studio"},
    {L"teams", L"Microsoft Teams"}, {L"skype", L"Skype"},          {L"audacity", L"Audacity"},
    {L"fl64", L"FL Studio"},        {L"fl", L"FL Studio"},         {L"ciscocollabhost", L"Webex"},
};

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::wstring FriendlyAppName(const std::wstring& keyName) {
    std::wstring base;
    const size_t hash = keyName.rfind(L'#');
    // A "#" marks an executable path: "C:#Apps#Zoom.EXE" is cut to "Zoom.EXE", then "Zoom". A file
    // called just ".exe" keeps its name.
    if (hash != std::wstring::npos) {
        base = keyName.substr(hash + 1);
        if (base.size() > 4) {
            std::wstring tail = base.substr(base.size() - 4);
            for (wchar_t& c : tail) c = wchar_t(std::towlower(wint_t(c)));
            if (tail == L".exe") base.resize(base.size() - 4);
        }
    } else {
        base = keyName.substr(0, keyName.find(L'_'));
        if (StartsWith(base, L"Microsoft.")) base.erase(0, 10);
        // "Microsoft.WindowsCamera_x" becomes "WindowsCamera", then "Camera". The length test
        // keeps a bare "Windows" from ending up empty.
        if (StartsWith(base, L"Windows.")) base.erase(0, 8);
        else if (StartsWith(base, L"Windows") && base.size() >= 8) base.erase(0, 7);
    }
    std::wstring lower = base;
    for (wchar_t& c : lower) c = wchar_t(std::towlower(wint_t(c)));
    for (const KnownName& k : kKnown) {
        if (lower == k.base) return k.friendly;
    }
    return base;
}
