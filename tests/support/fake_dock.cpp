// Stands in for the two dock windows: registers "VelmoranWindow" and "VelmoranSideWindow" and
// appends "main <ms>" or "side <ms>" (Unix time in milliseconds) to the file named on its command
// line for every "Velmoran.ConfigChanged" either receives. Ends on WM_CLOSE to either window.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring g_log;
UINT g_changed = 0;

void append(const std::string& line) {
    HANDLE f = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD n = 0;
    const std::string text = line + "\n";
    WriteFile(f, text.data(), DWORD(text.size()), &n, nullptr);
    CloseHandle(f);
}

long long unix_ms() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>(t / 10000ull) - 11644473600000ll;
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (g_changed != 0 && msg == g_changed) {
        wchar_t cls[64] = {};
        GetClassNameW(hwnd, cls, 64);
        append(std::string(std::wstring(cls) == L"VelmoranWindow" ? "main " : "side ") + std::to_string(unix_ms()));
        return 0;
    }
    if (msg == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    g_log = argv[1];
    g_changed = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    for (const wchar_t* cls : {L"VelmoranWindow", L"VelmoranSideWindow"}) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
        CreateWindowExW(WS_EX_TOOLWINDOW, cls, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    }
    append("ready");
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}
