// Benchmark helper, not a test: the floor of the island's settled pass. A thread with a window
// (a message-only one: it has a queue, as the island's UI thread does) that only waits 16 ms at
// a time in MsgWaitForMultipleObjects on an event and all input, draining what arrives, and
// does nothing else. tests/island/core/island_bench.sh runs it beside the shipped island.
// Optional argument: seconds to live (default 60).
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const ULONGLONG seconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60;
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return 1;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop) return 1;
    const ULONGLONG end = GetTickCount64() + seconds * 1000;
    while (GetTickCount64() < end) {
        const DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, 16, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
    }
    CloseHandle(stop);
    DestroyWindow(window);
    return 0;
}
