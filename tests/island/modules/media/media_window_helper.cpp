// A stand-in media player for the window searches: a visible window with the title given as
// the first argument. With a second argument it also logs every key it sees through a
// low-level keyboard hook to that file ("<vk hex> <extended> <up>" per line, "ready" first).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring LogPath;

void Append(const char* line) {
    HANDLE f = CreateFileW(LogPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, line, DWORD(strlen(line)), &written, nullptr);
    CloseHandle(f);
}

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        char line[64];
        std::snprintf(line, sizeof line, "%02X %d %d\n", unsigned(k->vkCode), (k->flags & LLKHF_EXTENDED) ? 1 : 0,
                      (k->flags & LLKHF_UP) ? 1 : 0);
        Append(line);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring title = argc > 1 ? argv[1] : L"Media helper";
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = L"VelmoranMediaHelper";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 240, 120,
                             nullptr, nullptr, instance, nullptr);
    if (!w) return 1;
    HHOOK hook = nullptr;
    if (argc > 2) {
        LogPath = argv[2];
        hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyHook, instance, 0);
        Append(hook ? "ready\n" : "nohook\n");
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    if (hook) UnhookWindowsHookEx(hook);
    return 0;
}
