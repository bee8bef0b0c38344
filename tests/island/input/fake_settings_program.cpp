// Stands in for velmoran-settings.exe beside a copy of the island: leaves a mark in APPDATA.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t data[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"APPDATA", data, MAX_PATH)) return 1;
    HANDLE f = CreateFileW((std::wstring(data) + L"\\settings-started").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(f);
    return 0;
}
