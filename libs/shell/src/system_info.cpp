// Build number, theme and transparency flags from the registry, animation and battery-saver
// state from the system. Every unreadable input takes its stated default.
#include "shell/system_info.h"

#include <dwmapi.h>

#include <mutex>
#include <optional>
#include <string>

#include "base/text.h"
#include "shell/system_rules.h"

namespace vm {
namespace {

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A missing value and one of another type both give an empty result, so callers choose their own
// default.
std::optional<DWORD> read_dword(HKEY root, const wchar_t* key, const wchar_t* value) {
    DWORD data = 0, size = sizeof data;
    if (RegGetValueW(root, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS) return std::nullopt;
    return data;
}

bool windows11_flag() {
    wchar_t buf[16] = {};
    // RegGetValueW counts bytes here, not characters. A longer value makes the call fail, which is
    // taken as the new shell.
    DWORD size = sizeof buf;  // 32 bytes
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentBuildNumber",
                     RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return true;
    std::wstring_view text(buf, 16);
    text = text.substr(0, text.find(L'\0'));
    std::string utf8 = wide_to_utf8(text);
    return is_new_shell_build(utf8);
}

}  // namespace

// Returns whether this is the new shell, not a build number. The registry is read once per
// process; concurrent first callers wait for that read.
bool windows_build() {
    static std::once_flag once;
    static bool flag = true;
    std::call_once(once, [] { flag = windows11_flag(); });
    return flag;
}

// A missing value counts as the dark theme.
bool system_uses_light_theme() {
    std::optional<DWORD> v = read_dword(HKEY_CURRENT_USER, kPersonalizeKey, L"SystemUsesLightTheme");
    return v && *v != 0;
}

bool client_area_animation_enabled() {
    // Starts as TRUE so that a failed query leaves animations on.
    BOOL on = TRUE;
    SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0);
    return on != FALSE;
}

// On the old shell neither the battery state nor the registry is consulted, as
// transparency_allowed refuses anyway. On the new one a missing EnableTransparency value counts as
// allowed.
bool transparency_enabled() {
    bool new_shell = windows_build();
    SYSTEM_POWER_STATUS power{};
    // SystemStatusFlag (battery saver on); the mingw header calls the byte Reserved1.
    bool saver = new_shell && GetSystemPowerStatus(&power) && (power.Reserved1 & 1);
    std::optional<DWORD> v =
        new_shell ? read_dword(HKEY_CURRENT_USER, kPersonalizeKey, L"EnableTransparency") : std::nullopt;
    return transparency_allowed(new_shell, saver, v);
}

void set_window_transitions(HWND hwnd, bool enabled) {
    // The DWM attribute disables transitions, so the argument is inverted: enabled = true writes
    // FALSE.
    BOOL disabled = enabled ? FALSE : TRUE;
    DwmSetWindowAttribute(hwnd, DWMWA_TRANSITIONS_FORCEDISABLED, &disabled, sizeof disabled);
}

}  // namespace vm
