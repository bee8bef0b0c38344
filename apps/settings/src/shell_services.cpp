#include "shell_services.h"

#include <windows.h>
#include <shellapi.h>

#include "base/text.h"
#include "base/win.h"

namespace vm {

namespace {
constexpr wchar_t kOwnKey[] = L"Software\\Velmoran";
constexpr wchar_t kAutostartValue[] = L"Autostart";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Velmoran";
}  // namespace

void notify_dock_config_changed(const wchar_t* window_class) {
    static const UINT message = RegisterWindowMessageW(kConfigChangedMessage);
    if (HWND w = FindWindowW(window_class, nullptr)) PostMessageW(w, message, 0, 0);
}

void notify_both_docks() {
    notify_dock_config_changed(kDockWindowClass);
    notify_dock_config_changed(kSideDockWindowClass);
}

Status shell_open(const std::string& target) {
    AllowSetForegroundWindow(ASFW_ANY);
    const std::wstring wide = utf8_to_wide(target);
    const auto code = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32) return Ok{};
    return Err{"no se pudo abrir `" + target + "` (código " + std::to_string(code) + " del shell)", {}, long(code)};
}

namespace {

std::string percent_encode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

std::string feedback_mail_link() {
    const std::string version = "1.1.0";
    return "mailto:" + std::string(kMakerMail) + "?subject=" + percent_encode("Velmoran feedback (v" + version + ")") +
           "&body=" + percent_encode("\r\n\r\n---\r\nVelmoran " + version + " (64-bit)");
}

// FIXME: the shell library's start with Windows (scheduled task first, packaged startup task)
// replaces this; until then only the Run value and the flag are kept.
Status apply_autostart(const std::optional<std::wstring>& program) {
    HKEY run = nullptr;
    LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run, nullptr);
    if (s != ERROR_SUCCESS) return win_error("RegCreateKeyExW", DWORD(s));
    if (program) {
        const std::wstring quoted = L"\"" + *program + L"\"";
        s = RegSetValueExW(run, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(quoted.c_str()),
                           DWORD((quoted.size() + 1) * sizeof(wchar_t)));
    } else {
        s = RegDeleteValueW(run, kRunValue);
        if (s == ERROR_FILE_NOT_FOUND) s = ERROR_SUCCESS;
    }
    RegCloseKey(run);
    if (s != ERROR_SUCCESS) return win_error("RegSetValueExW", DWORD(s));
    HKEY own = nullptr;
    s = RegCreateKeyExW(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &own, nullptr);
    if (s != ERROR_SUCCESS) return win_error("RegCreateKeyExW", DWORD(s));
    const DWORD flag = program ? 1 : 0;
    s = RegSetValueExW(own, kAutostartValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag);
    RegCloseKey(own);
    if (s != ERROR_SUCCESS) return win_error("RegSetValueExW", DWORD(s));
    return Ok{};
}

bool autostart_enabled() {
    DWORD flag = 0, type = 0, size = sizeof flag;
    if (RegGetValueW(HKEY_CURRENT_USER, kOwnKey, kAutostartValue, RRF_RT_ANY, &type, &flag, &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof flag && flag != 0) {
        return true;
    }
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &run) != ERROR_SUCCESS) return false;
    DWORD vtype = 0;
    const bool present = RegQueryValueExW(run, kRunValue, nullptr, &vtype, nullptr, nullptr) == ERROR_SUCCESS && vtype == REG_SZ;
    RegCloseKey(run);
    return present;
}

}  // namespace vm
