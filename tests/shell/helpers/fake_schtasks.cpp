// Planted where a schtasks.exe must never be taken from: leaves a marker when it runs.
#include <windows.h>

#include <cstdio>

int wmain() {
    wchar_t marker[MAX_PATH];
    if (GetEnvironmentVariableW(L"VELMORAN_FAKE_MARKER", marker, MAX_PATH)) {
        if (FILE* f = _wfopen(marker, L"w")) {
            fputs("ran", f);
            fclose(f);
        }
    }
    return 0;
}
