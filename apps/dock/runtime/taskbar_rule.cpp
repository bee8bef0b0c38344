/*
 * Decides whether the taskbar returns when the dock ends, from the shutdown state and the
 * autostart setting in the registry, and starts the guard process with this process's id.
 */
#include "runtime/taskbar_rule.h"

#include "runtime/dock_names.h"

namespace vm {

bool taskbar_restore_rule(bool shutting_down, bool autostart_on) { return !shutting_down || !autostart_on; }

namespace {
bool autostart_is_on() {
    DWORD value = 0, size = sizeof value, type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kVelmoranKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        LONG r = RegQueryValueExW(key, L"Autostart", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        // A readable DWORD settles the answer, even when it is zero. Otherwise the Run entry
        // decides by its presence as a string.
        if (r == ERROR_SUCCESS && type == REG_DWORD) return value != 0;
    }
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    LONG r = RegQueryValueExW(key, L"Velmoran", nullptr, &type, nullptr, nullptr);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ;
}
}  // namespace

bool taskbar_should_be_restored() {
    bool shutting_down = GetSystemMetrics(SM_SHUTTINGDOWN) != 0;
    // The registry is read only during shutdown, because otherwise the rule restores regardless.
    return taskbar_restore_rule(shutting_down, shutting_down && autostart_is_on());
}

Result<ChildProcess> spawn_guard(const std::wstring& exe) {
    return spawn_process(exe, {L"--guard", std::to_wstring(GetCurrentProcessId())},
                         DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, std::nullopt);
}

}  // namespace vm
