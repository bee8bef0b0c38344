// The floor of the dock-wide benchmark's magnifying figure: the least a program must do to show
// a layered picture of the dock's size at the dock's present rate. It keeps one 32-bit DIB of
// the window's size, rewrites a quarter of it each frame (a band that moves along the window)
// and shows it with UpdateLayeredWindowIndirect and that band as the dirty rectangle, paced by
// a high-resolution waitable timer on a fixed grid, waiting in MsgWaitForMultipleObjects.
//   present_floor.exe <left> <top> <width> <height> <presents per s> <stop file> [outline]
// Shows frames until <stop file> exists (or ten minutes pass), then prints "presents <n>" and
// "seconds <s>". Click-through, so the pointer never gives it input to handle. With "outline"
// the rest of the picture is transparent, so the outline of what it shows moves every frame as
// the dock's does while it magnifies (Wine then shapes the X window anew each time).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/win.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

double now_s() {
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / freq;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: present_floor <left> <top> <width> <height> <presents per s> <stop file>\n");
        return 2;
    }
    const int left = _wtoi(argv[1]), top = _wtoi(argv[2]);
    const int width = std::max(_wtoi(argv[3]), 4), height = std::max(_wtoi(argv[4]), 4);
    const double rate = std::max(_wtof(argv[5]), 1.0);
    const std::wstring stop_file = argv[6];
    const bool outline = argc > 7 && std::wstring(argv[7]) == L"outline";

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranPresentFloor";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT,
                                wc.lpszClassName, L"floor", WS_POPUP, left, top, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd) return 1;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(dc, width, height, &bits);
    if (!dib || !bits) return 1;
    SelectObject(dc, dib);
    auto* px = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) px[i] = outline ? 0 : 0xC0202020u;

    // The whole picture once, with its size and place; then only the band.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT origin{0, 0}, at{left, top};
    SIZE size{width, height};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    info.hdcSrc = dc;
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.pptDst = &at;
    info.psize = &size;
    if (!UpdateLayeredWindowIndirect(hwnd, &info)) return 1;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    info.pptDst = nullptr;
    info.psize = nullptr;

    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!timer) return 1;
    const double period = 1.0 / rate, start = now_s();
    const int band = std::max(width / 4, 1);
    long long presents = 0, frame = 0;
    int last_x0 = -1;
    for (;;) {
        // The stop file is looked at twice a second: the loop itself is what is measured.
        if (frame % int(std::ceil(rate / 2)) == 0 && GetFileAttributesW(stop_file.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        if (now_s() - start > 600) break;
        const int x0 = int((frame * 7) % std::max(width - band, 1));
        const uint32_t colour = 0xFF000000u | uint32_t(frame * 2654435761u & 0x00FFFFFFu);
        GdiFlush();
        RECT dirty{x0, 0, x0 + band, height};
        if (outline && last_x0 >= 0) {
            // The band moves on: where it was turns transparent again.
            for (int y = 0; y < height; ++y) std::memset(px + size_t(y) * size_t(width) + size_t(last_x0), 0, size_t(band) * 4);
            dirty.left = std::min(dirty.left, LONG(last_x0));
            dirty.right = std::max(dirty.right, LONG(last_x0 + band));
        }
        for (int y = 0; y < height; ++y) {
            uint32_t* row = px + size_t(y) * size_t(width) + size_t(x0);
            for (int x = 0; x < band; ++x) row[x] = colour;
        }
        last_x0 = x0;
        info.prcDirty = &dirty;
        if (UpdateLayeredWindowIndirect(hwnd, &info)) ++presents;
        ++frame;
        // The next tick of a fixed grid, as the dock's frame clock waits for it.
        double next = start + double(frame) * period, wait = next - now_s();
        if (wait > 0) {
            LARGE_INTEGER due;
            due.QuadPart = -static_cast<LONGLONG>(std::ceil(wait * 1e7));
            SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0);
            MsgWaitForMultipleObjects(1, &timer, FALSE, DWORD(wait * 1000) + 100, QS_ALLINPUT);
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    const double seconds = now_s() - start;
    std::printf("presents %lld\nseconds %.3f\n", presents, seconds);
    std::fflush(stdout);
    CloseHandle(timer);
    DestroyWindow(hwnd);
    DeleteDC(dc);
    DeleteObject(dib);
    return 0;
}
