/*
 * Posts the registered config-changed message to the window of a given class, without waiting for
 * it to be handled.
 */
#include "shell/dock_notify.h"

namespace vm {

DWORD notify_dock_config_changed(const wchar_t* window_class) {
    // Clears any stale code that the failure branch would otherwise report.
    SetLastError(ERROR_SUCCESS);
    HWND window = FindWindowW(window_class, nullptr);
    if (!window) {
        DWORD err = GetLastError();
        return err ? err : ERROR_INVALID_WINDOW_HANDLE;  // FindWindowW may not set one
    }
    UINT message = RegisterWindowMessageW(kConfigChangedMessage);
    if (message == 0) return GetLastError();
    if (!PostMessageW(window, message, 0, 0)) {
        DWORD err = GetLastError();
        return err ? err : ERROR_INVALID_WINDOW_HANDLE;
    }
    return ERROR_SUCCESS;
}

}  // namespace vm
