// A stand-in process for the island's tests. With "wait" it only waits to be ended (a parent
// for the island to watch). Without arguments it plays the island for the dock's supervisor:
// it records the VELMORAN_PARENT_PID it got and every reload request it receives.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"wait") {
        Sleep(INFINITE);
        return 0;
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
