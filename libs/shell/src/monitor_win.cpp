// The primary monitor from user32; the DPI from shcore, resolved at run time (96 without it).
#include "shell/monitor.h"

#include <windows.h>

#include <mutex>

namespace vm {

namespace {

struct KeptMonitor {
    std::mutex lock;
    bool keep = false;
    std::optional<MonitorInfo> info;  // none: read again
    unsigned forgotten = 0;           // a reading begun before a forget is not kept
};

KeptMonitor& kept() {
    static KeptMonitor k;
    return k;
}

std::optional<MonitorInfo> read_primary_monitor() {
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

}  // namespace

std::optional<MonitorInfo> primary_monitor_info() {
    auto& k = kept();
    unsigned begun = 0;
    {
        std::lock_guard guard(k.lock);
        if (k.keep && k.info) return k.info;
        begun = k.forgotten;
    }
    std::optional<MonitorInfo> read = read_primary_monitor();
    // A failed reading is not kept: the next call asks again.
    std::lock_guard guard(k.lock);
    if (k.keep && read && k.forgotten == begun) k.info = read;
    return read;
}

void keep_monitor_info(bool keep) {
    auto& k = kept();
    std::lock_guard guard(k.lock);
    k.keep = keep;
    k.info.reset();
    ++k.forgotten;
}

void forget_monitor_info() {
    auto& k = kept();
    std::lock_guard guard(k.lock);
    k.info.reset();
    ++k.forgotten;
}

}  // namespace vm
