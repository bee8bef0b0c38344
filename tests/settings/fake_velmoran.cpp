// A fake velmoran.exe: records that it was started by appending "started" to the file named
// by VELMORAN_FAKE_DOCK_LOG, then ends.
#include <windows.h>

int wmain() {
    wchar_t path[MAX_PATH];
    if (!GetEnvironmentVariableW(L"VELMORAN_FAKE_DOCK_LOG", path, MAX_PATH)) return 1;
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD n = 0;
    WriteFile(f, "started\n", 8, &n, nullptr);
    CloseHandle(f);
    return 0;
}
