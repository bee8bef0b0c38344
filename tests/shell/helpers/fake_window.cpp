// A stand-in window for the shell tests: a visible top-level window of a given class and title
// (a fake secondary taskbar, an application with a child process). Ends on WM_CLOSE, when
// terminated, or by itself after five minutes so nothing outlives a broken test.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY || msg == WM_TIMER) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"--child") {
        Sleep(300000);
        return 0;
    }
    if (argc < 3) return 2;
    if (argc >= 5 && std::wstring(argv[3]) == L"--tree") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(self) + L"\" --child";
        STARTUPINFOW si{};
    si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 3;
        FILE* f = _wfopen(argv[4], L"w");
        if (!f) return 4;
        fprintf(f, "%lu", pi.dwProcessId);
        fclose(f);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = argv[1];
    if (!RegisterClassExW(&wc)) return 5;
    HWND hwnd = CreateWindowExW(0, argv[1], argv[2], WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd) return 6;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetTimer(hwnd, 1, 300000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
