// The primary monitor from user32; the DPI from shcore, resolved at run time (96 without it).
#include "shell/monitor.h"

#include <windows.h>

namespace vm {

std::optional<MonitorInfo> primary_monitor_info() {
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static GetDpiForMonitorFn get_dpi = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT dpi = 96, x = 0, y = 0;
    if (get_dpi && SUCCEEDED(get_dpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x != 0) dpi = x;
    auto rect = [](const RECT& r) { return ScreenRect{r.left, r.top, r.right, r.bottom}; };
    return MonitorInfo{rect(info.rcMonitor), rect(info.rcWork), static_cast<float>(dpi) / 96.0f};
}

}  // namespace vm
