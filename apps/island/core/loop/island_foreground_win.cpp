#include "loop/island_foreground.h"

#include <atomic>
#include <cstdint>
#include <cwchar>

namespace {

bool IsSnippingToolForegroundNow() {
    HWND fg = GetForegroundWindow();
    DWORD pid = 0;
    if (!fg || !GetWindowThreadProcessId(fg, &pid) || !pid) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    wchar_t path[260];
    DWORD size = 260;
    const bool ok = QueryFullProcessImageNameW(process, 0, path, &size) != FALSE;
    CloseHandle(process);
    if (!ok) return false;
    const wchar_t* name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    return _wcsicmp(name, L"SnippingTool.exe") == 0 || _wcsicmp(name, L"ScreenClippingHost.exe") == 0;
}

}  // namespace

bool IsSnippingToolForeground() {
    static std::atomic<std::uint64_t> checkedAt{0};
    static std::atomic<bool> cached{false};
    const std::uint64_t now = GetTickCount64();
    if (checkedAt.load() == 0 || now - checkedAt.load() >= 100) {
        cached = IsSnippingToolForegroundNow();
        checkedAt = now;
    }
    return cached;
}

bool IsForegroundFullscreen(HWND island) {
    HWND fg = GetForegroundWindow();
    if (!fg || fg == island || fg == GetDesktopWindow() || fg == GetShellWindow() || !IsWindowVisible(fg)) return false;
    wchar_t cls[257] = {};
    GetClassNameW(fg, cls, 257);
    if (!wcscmp(cls, L"Progman") || !wcscmp(cls, L"WorkerW") || !wcscmp(cls, L"Shell_TrayWnd")) return false;
    RECT client{};
    if (!GetClientRect(fg, &client)) return false;
    POINT origin{0, 0};
    if (!ClientToScreen(fg, &origin)) return false;
    OffsetRect(&client, origin.x, origin.y);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(MonitorFromWindow(fg, MONITOR_DEFAULTTONEAREST), &mi)) return false;
    return client.left <= mi.rcMonitor.left && client.top <= mi.rcMonitor.top && client.right >= mi.rcMonitor.right &&
           client.bottom >= mi.rcMonitor.bottom;
}

// Under Wine the island's X window stays unmanaged (override-redirect) until the island is first
// activated; then it is unmapped and mapped again as a managed window, and a keyboard focus it
// held by then is lost on the way: Wine makes the desktop the foreground and cancels the open
// menu, so the lookup field closed at once. Activating it by SetWindowPos first lets that change
// happen while it holds nothing; on Windows the call only activates the window.
void TakeForeground(HWND island) {
    SetWindowPos(island, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    SetForegroundWindow(island);
}
