// Benchmark helper, not a test: the floor of the island's settled pass. A thread that owns a
// shown layered window of the island's size (936 x 364, top centre, a still 140 x 36 pill in
// it, as the idle island shows) and only waits 16 ms at a time in MsgWaitForMultipleObjects on
// an event and all input, draining what arrives, and does nothing else. Under Wine a thread
// with a shown window pays for its window in every wait, so a message-only window would set the
// floor too low. tests/island/core/island_bench.sh runs it beside the shipped island.
// Arguments: seconds to live (default 60); then optionally the seconds after which its passes
// are counted, and a file it writes at its end: "passes <n> busy_ns <ns>", the passes counted
// and the time they spent outside their waits.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

LONGLONG Ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The island's idle picture: a dark rounded pill in a transparent window, so Wine gives the X
// window the same kind of shape.
bool ShowPill(HWND window, int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap) {
        if (dc) DeleteDC(dc);
        return false;
    }
    auto* px = static_cast<DWORD*>(bits);
    const double left = (width - 140) / 2.0, top = 22, w = 140, h = 36, r = 18;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Coverage of the rounded rectangle at the pixel's centre, one pixel of soft edge.
            const double cx = std::fmax(std::fabs(x + 0.5 - (left + w / 2)) - (w / 2 - r), 0.0);
            const double cy = std::fmax(std::fabs(y + 0.5 - (top + h / 2)) - (h / 2 - r), 0.0);
            const double a = std::fmin(std::fmax(r - std::sqrt(cx * cx + cy * cy) + 0.5, 0.0), 1.0);
            const DWORD alpha = DWORD(a * 242 + 0.5), grey = DWORD(a * 18 + 0.5);
            px[y * width + x] = alpha << 24 | grey << 16 | grey << 8 | grey;
        }
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    POINT source{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const bool ok = UpdateLayeredWindow(window, nullptr, nullptr, &size, dc, &source, 0, &blend, ULW_ALPHA) != FALSE;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const ULONGLONG seconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60;
    const ULONGLONG countFrom = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0;
    const wchar_t* report = argc > 3 ? argv[3] : nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranWaitFloor";
    if (!RegisterClassW(&wc)) return 1;
    const int width = 936, height = 364;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                  wc.lpszClassName, L"", WS_POPUP, work.left + (work.right - work.left - width) / 2,
                                  work.top + 8, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    if (!ShowPill(window, width, height)) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop) return 1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const ULONGLONG start = GetTickCount64(), end = start + seconds * 1000;
    unsigned long long passes = 0;
    LONGLONG busy = 0;
    LONGLONG woke = Ticks();
    for (;;) {
        const ULONGLONG tick = GetTickCount64();
        if (tick >= end) break;
        const bool counted = tick - start >= countFrom * 1000;
        if (counted) {
            busy += Ticks() - woke;
            ++passes;
        }
        const DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, 16, QS_ALLINPUT);
        woke = Ticks();
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
    }
    if (report) {
        if (FILE* f = _wfopen(report, L"w")) {
            std::fprintf(f, "passes %llu busy_ns %.0f\n", passes, double(busy) * 1e9 / double(frequency.QuadPart));
            std::fclose(f);
        }
    }
    CloseHandle(stop);
    DestroyWindow(window);
    return 0;
}
