// A stand-in process for the island's tests. With "wait" it only waits to be ended (a parent
// for the island to watch). With "front" it is another program in front of the island (copied
// under that program's file name): a topmost window in the screen's bottom-left corner, clear of
// the island, that takes the foreground, until it is closed or after five minutes. Without
// arguments it plays the island for the dock's supervisor: it records the VELMORAN_PARENT_PID it
// got and every reload request it receives. With "dump" it asks the running island for its
// live-state dump (the island's test switch VELMORAN_TEST_LIVE_STATE names the file) and ends
// with 0 once the island wrote it (the island benchmark reads the loop's counters from it).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK FrontProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_DESTROY || message == WM_TIMER) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wp, lp);
}

int RunFront() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrontProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"VelmoranTestFront";
    if (!RegisterClassW(&wc)) return 2;
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"front", WS_POPUP | WS_VISIBLE, 0, height - 160, 240,
                                  120, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 3;
    SetForegroundWindow(window);
    SetTimer(window, 1, 300000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"wait") {
        Sleep(INFINITE);
        return 0;
    }
    if (argc >= 2 && std::wstring(argv[1]) == L"front") return RunFront();
    if (argc >= 2 && std::wstring(argv[1]) == L"dump") {
        HWND island = FindWindowW(L"Velmoran.NativeIsland", nullptr);
        DWORD_PTR answer = 0;
        const bool sent = island && SendMessageTimeoutW(island, RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0,
                                                        SMTO_ABORTIFHUNG, 5000, &answer);
        return sent && answer == 1 ? 0 : 1;
    }
    wchar_t appdata[MAX_PATH] = {}, parent[64] = {};
    GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
    GetEnvironmentVariableW(L"VELMORAN_PARENT_PID", parent, 64);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Velmoran.NativeIsland");
    if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    HANDLE reload = CreateEventW(nullptr, FALSE, FALSE, L"Local\\Velmoran.Island.Reload");
    std::wstring log = std::wstring(appdata) + L"\\Velmoran\\peer-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    auto append = [&](const std::string& line) {
        HANDLE f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, 0, nullptr);
        DWORD put = 0;
        std::string text = line + "\n";
        WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
        CloseHandle(f);
    };
    char pidText[64] = {};
    WideCharToMultiByte(CP_UTF8, 0, parent, -1, pidText, sizeof pidText, nullptr, nullptr);
    append(std::string("parent=") + pidText);
    while (WaitForSingleObject(reload, INFINITE) == WAIT_OBJECT_0) append("reload");
    CloseHandle(mutex);
    return 0;
}
