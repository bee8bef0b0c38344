// Pins from the Taskband "Favorites" value and the user's pinned-shortcut folder. Without the
// value (another shell, nothing ever pinned) there is no answer; without the folder only the
// packaged pins found in the value.
#include "shell/taskbar_pins.h"

#include <windows.h>

#include <algorithm>

#include "base/text.h"
#include "base/win.h"
#include "shell/app_id.h"
#include "shell/favorites_blob.h"
#include "shell/lower_case.h"
#include "shell/shortcut.h"

namespace vm {
namespace {

constexpr wchar_t kTaskbandKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Taskband";
constexpr wchar_t kPinnedFolder[] = L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// Two registry calls: the first, with a null buffer, learns the size, the second fills the vector.
// A value that grew in between makes the second call fail, which gives no answer rather than a
// cut-off blob.
std::optional<std::vector<uint8_t>> read_favorites() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kTaskbandKey, L"Favorites", RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::vector<uint8_t> blob(size, 0);
    DWORD got = size;
    if (RegGetValueW(HKEY_CURRENT_USER, kTaskbandKey, L"Favorites", RRF_RT_REG_BINARY, nullptr, blob.data(), &got) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Drops the zero padding if the value shrank between the calls: with size 500 and got 420,
    // only 420 bytes stay.
    blob.resize(std::min(size, got));
    return blob;
}

// Each high surrogate must be followed at once by a low one. D83D DE00 passes as a pair, while
// D83D alone, or DE00 first, fails.
bool is_valid_utf16(std::wstring_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

struct Shortcut {
    std::string sort_key;  // UTF-8 name, for byte order
    std::wstring name;
};

std::vector<Shortcut> list_shortcuts(const std::wstring& folder) {
    std::vector<Shortcut> out;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A missing folder gives an empty list, so the caller still goes on to the packaged pins.
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::wstring name = data.cFileName;
        std::string utf8 = wide_to_utf8(name);
        if (is_shortcut_file_name(utf8)) out.push_back(Shortcut{utf8, name});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // The order of FindNextFileW depends on the file system; sorting makes it repeatable.
    std::sort(out.begin(), out.end(), [](const Shortcut& a, const Shortcut& b) { return a.sort_key < b.sort_key; });
    return out;
}

}  // namespace

std::optional<std::vector<std::string>> read_taskbar_pins() {
    std::optional<std::vector<uint8_t>> blob = read_favorites();
    if (!blob) return std::nullopt;
    std::optional<std::wstring> appdata = get_env(L"APPDATA");
    if (!appdata || !is_valid_utf16(*appdata)) return std::nullopt;
    const std::wstring folder = *appdata + kPinnedFolder;

    std::vector<PinCandidate> desktop;
    for (const Shortcut& s : list_shortcuts(folder)) {
        std::optional<std::string> target = resolve_shortcut(wide_to_utf8(folder + L"\\" + s.name));
        if (!target) continue;
        // Packaged ids keep their case; file paths, and a bare prefix with nothing after it, are
        // lower-cased. So C:\Apps\Foo.EXE becomes c:\apps\foo.exe and passes the suffix test
        // below.
        std::string id = is_apps_folder_id(*target) && target->size() > kAppsFolderPrefix.size()
                             ? *target
                             : unicode_lower(*target);
        if (!id.ends_with(".exe")) continue;
        if (GetFileAttributesW(utf8_to_wide(id).c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        // A name with an unpaired surrogate has no exact UTF-8 form to look up, so the pin is kept
        // but without a position.
        uint64_t pos = is_valid_utf16(s.name) ? shortcut_name_position(*blob, wide_to_utf8(s.name)) : kNoPinPosition;
        desktop.push_back(PinCandidate{pos, std::move(id)});
    }
    return order_taskbar_pins(std::move(desktop), packaged_pin_candidates(*blob));
}

}  // namespace vm
