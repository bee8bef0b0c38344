// Looks at top-level windows for the page tests:
//   page_probe.exe visible CLASS   exit 0 shown, 1 hidden, 2 no such window
//   page_probe.exe rect CLASS      prints "left top right bottom" of the window, exit 2 without one
//   page_probe.exe close CLASS     posts WM_CLOSE (the system's close), exit 2 without a window
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 3;
    const std::wstring what = argv[1];
    HWND w = FindWindowW(argv[2], nullptr);
    if (!w) return 2;
    if (what == L"visible") return IsWindowVisible(w) ? 0 : 1;
    if (what == L"rect") {
        RECT r{};
        GetWindowRect(w, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        std::fflush(stdout);
        return 0;
    }
    if (what == L"close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 4;
    return 3;
}
